// What a set must be to be joined, beyond its headers: a part count that a finished split
// writes, and parts as long as the splitter writes them. The joiner refuses by these rules; the
// browser page names every part of a set that breaks them.
#pragma once

#include <cstdint>

#include "format/part_header.h"

enum class PartCountCheck {
  ok,
  more_than_a_set_holds,  // above kMaxParts
  split_unfinished,       // the count field holds only zeros
  fewer_than_one,         // 0 written otherwise, or a negative count
};

// Judges part 01's count as written, before the 16-bit reduction, so that 65537 is not taken
// for 1.
PartCountCheck check_part_count(const FirstPartHeader& header);

enum class PartSizeCheck {
  ok,
  not_a_part_size,     // part 01 of a set of two or more parts is not a whole number of K
                       // from 1 K to kLargestFileSizeK
  not_the_first_size,  // a part before the last is not as long as part 01
  longer_than_first,   // the last part is longer than part 01
};

// Part 01 of a set of two or more parts is exactly the part size. Sets of one part have
// nothing to compare.
PartSizeCheck check_first_part_size(int16_t part_count, int64_t size);

// Every part but the last is exactly as long as part 01, and the last no longer. `number` is
// 2 or more.
PartSizeCheck check_part_size(int16_t part_count, int64_t first_part_size, int16_t number,
                              int64_t size);
