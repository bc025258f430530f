// How many parts a source needs, whether a set can hold it at all, and which -filesize would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/part_header.h"

// The smallest number of parts that holds `source_size` bytes when every part is at most
// `part_size` bytes: part 01 carries the first-part header (whose length grows with the digits
// of the count), every later part a continuation header (whose length grows with the digits of
// its number from part 100 on). The name field is `name_field_length` bytes. Needs a part size
// larger than the longest first-part header of a set of kMaxParts parts.
int64_t parts_needed(int64_t source_size, int64_t part_size, size_t name_field_length);

enum class PartSetRefusal {
  none,
  name_not_storable,  // the name field holds '=' or '|'
  no_room_for_data,   // the part size is not larger than the first-part header
  too_many_parts,     // more than kMaxParts parts
  header_too_long,    // the first-part header would pass 300 bytes
};

struct PartSetPlan {
  PartSetRefusal refusal = PartSetRefusal::none;
  int64_t part_count = 0;  // also set for too_many_parts and header_too_long
};

// Decides whether a source that needs splitting can be written as a set that the joiner reads
// back, and how many parts it takes.
PartSetPlan plan_part_set(int64_t source_size, int64_t part_size, std::string_view name_field);

// The smallest -filesize value (in K, 1 to kLargestFileSizeK) at which the source is written as
// one set that the joiner reads back; 0 when no value does.
int32_t smallest_file_size_that_fits(int64_t source_size, std::string_view name_field);

// The largest source that one set of parts of `part_size` bytes holds under this name field;
// 0 when no set can be written at that size.
int64_t largest_source_in_one_set(int64_t part_size, std::string_view name_field);
