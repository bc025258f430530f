#include "part_layout.h"

#include <algorithm>

#include "format/part_header.h"

int64_t parts_needed(int64_t source_size, int64_t part_size, size_t name_field_length) {
  // A part with a continuation header carries `slice` data bytes; part 01 carries fewer, by the
  // amount its header is longer. k parts therefore hold k * slice - extra(k) bytes.
  const int64_t continuation = static_cast<int64_t>(continuation_header_length(name_field_length));
  const int64_t slice = part_size - continuation;
  const int64_t first_with_one_digit =
      static_cast<int64_t>(first_part_header_length(name_field_length, 1));
  int64_t lowest_with_digits = 1;
  for (int64_t digits = 1;; ++digits) {
    const int64_t extra = first_with_one_digit + (digits - 1) - continuation;
    const int64_t needed = (source_size + extra + slice - 1) / slice;
    const int64_t count = std::max(needed, lowest_with_digits);
    if (count < lowest_with_digits * 10) {
      return count;
    }
    lowest_with_digits *= 10;
  }
}

PartSetPlan plan_part_set(int64_t source_size, int64_t part_size, std::string_view name_field) {
  PartSetPlan plan;
  if (!name_field_is_storable(name_field)) {
    plan.refusal = PartSetRefusal::name_not_storable;
    return plan;
  }
  const size_t longest_first_header = first_part_header_length(name_field.size(), kMaxParts);
  if (part_size <= static_cast<int64_t>(longest_first_header)) {
    plan.refusal = PartSetRefusal::no_room_for_data;
    return plan;
  }
  plan.part_count = parts_needed(source_size, part_size, name_field.size());
  if (plan.part_count > kMaxParts) {
    plan.refusal = PartSetRefusal::too_many_parts;
  } else if (first_part_header_length(name_field.size(), static_cast<int>(plan.part_count)) >
             kMaxHeaderLength) {
    plan.refusal = PartSetRefusal::header_too_long;
  }
  return plan;
}

namespace {

bool fits_in_one_set(int64_t source_size, int64_t part_size, std::string_view name_field) {
  return plan_part_set(source_size, part_size, name_field).refusal == PartSetRefusal::none;
}

}  // namespace

int32_t smallest_file_size_that_fits(int64_t source_size, std::string_view name_field) {
  // A larger part size never needs more parts, so the values that fit are the ones from the
  // smallest upwards: search for it.
  if (!fits_in_one_set(source_size, int64_t{kLargestFileSizeK} * 1024, name_field)) {
    return 0;
  }
  int32_t too_small = 0;
  int32_t fits = kLargestFileSizeK;
  while (fits - too_small > 1) {
    const int32_t middle = too_small + (fits - too_small) / 2;
    if (fits_in_one_set(source_size, int64_t{middle} * 1024, name_field)) {
      fits = middle;
    } else {
      too_small = middle;
    }
  }
  return fits;
}

int64_t largest_source_in_one_set(int64_t part_size, std::string_view name_field) {
  // A smaller source never needs more parts; no set holds more than kMaxParts whole parts.
  if (!fits_in_one_set(1, part_size, name_field)) {
    return 0;
  }
  int64_t fits = 1;
  int64_t too_large = part_size * kMaxParts + 1;
  while (too_large - fits > 1) {
    const int64_t middle = fits + (too_large - fits) / 2;
    if (fits_in_one_set(middle, part_size, name_field)) {
      fits = middle;
    } else {
      too_large = middle;
    }
  }
  return fits;
}
