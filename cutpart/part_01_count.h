// Part 01's count field after the part is written: a split that asks no questions writes zeros
// there first and the real count only once every part is complete and closed, and a split that
// fails puts the zeros back, so that the joiner refuses a set that was not written whole.
#pragma once

#include <cstddef>
#include <string>

#include "host/platform.h"

// Where part 01's count field stands on disk: the part written by this run, and the offset of
// the field in it.
struct PartCountPlace {
  bool part_written = false;  // part 01 was created by this run
  std::string part_path;
  platform::FileIdentity part_id;
  size_t offset = 0;
};

// Opens part 01 again, checks that it is still the file this run wrote, and writes `field` over
// the count field. False when the part cannot be reached, is another file now, stopped before
// its count field, or the write or the close fails.
bool write_count_field(const PartCountPlace& place, const std::string& field);
