// How many parts a source needs.
#pragma once

#include <cstddef>
#include <cstdint>

// The smallest number of parts that holds `source_size` bytes when every part is at most
// `part_size` bytes: part 01 carries the first-part header (whose length grows with the digits
// of the count), every later part a continuation header. The name field is `name_field_length`
// bytes. Needs a part size larger than the longest first-part header of a set of 99 parts.
int64_t parts_needed(int64_t source_size, int64_t part_size, size_t name_field_length);
