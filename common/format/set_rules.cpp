/*
 * Judges part counts and part lengths from values handed in, opening no file, and returns the
 * first rule found broken.
 */
#include "format/set_rules.h"

PartCountCheck check_part_count(const FirstPartHeader& header) {
  if (header.written_part_count > kMaxParts) {
    return PartCountCheck::more_than_a_set_holds;
  }
  // Must come before the test below 1: a field of only zeros also counts as 0 and would be
  // reported as fewer_than_one.
  if (header.split_unfinished) {
    return PartCountCheck::split_unfinished;
  }
  if (header.written_part_count < 1) {
    return PartCountCheck::fewer_than_one;
  }
  return PartCountCheck::ok;
}

PartSizeCheck check_first_part_size(int16_t part_count, int64_t size) {
  if (part_count < 2) {
    return PartSizeCheck::ok;
  }
  // Zero also divides by 1024, so the lower bound is what turns an empty part away.
  const bool whole_k = size % 1024 == 0 && size >= 1024;
  return whole_k && size <= int64_t{kLargestFileSizeK} * 1024 ? PartSizeCheck::ok
                                                              : PartSizeCheck::not_a_part_size;
}

PartSizeCheck check_part_size(int16_t part_count, int64_t first_part_size, int16_t number,
                              int64_t size) {
  if (part_count < 2 || number == 1) {
    return PartSizeCheck::ok;
  }
  if (number < part_count && size != first_part_size) {
    return PartSizeCheck::not_the_first_size;
  }
  if (number == part_count && size > first_part_size) {
    return PartSizeCheck::longer_than_first;
  }
  return PartSizeCheck::ok;
}
