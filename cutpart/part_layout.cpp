#include "part_layout.h"

#include <algorithm>

#include "format/part_header.h"
#include "format/part_names.h"

namespace {

// The widths of the part numbers 2 to `last` added up: the bytes that the number fields of
// the continuation headers of a set of `last` parts take.
int64_t number_field_bytes_up_to(int64_t last) {
  int64_t total = 0;
  int64_t lowest = 2;
  for (int64_t below = 100; lowest <= last; below *= 10) {
    const int64_t highest = std::min(last, below - 1);
    total += (highest - lowest + 1) * static_cast<int64_t>(part_number_width(lowest));
    lowest = below;
  }
  return total;
}

// The data bytes that a set of `count` whole parts of `part_size` bytes holds: part 01 carries
// the first-part header, whose count field has the digits of `count`; every later part a
// continuation header, whose number field grows to three digits at part 100, four at 1000...
int64_t data_in_whole_parts(int64_t count, int64_t part_size, size_t name_field_length) {
  const int64_t first = static_cast<int64_t>(first_part_header_length(name_field_length, count));
  const int64_t continuation_without_number =
      static_cast<int64_t>(continuation_header_length(name_field_length, 2)) - 2;
  return count * part_size - first - (count - 1) * continuation_without_number -
         number_field_bytes_up_to(count);
}

}  // namespace

int64_t parts_needed(int64_t source_size, int64_t part_size, size_t name_field_length) {
  // A set of more parts holds more data: find the smallest count that holds the source, first
  // by doubling, then by halving the gap. Every part holds a byte at least, so no more parts
  // than bytes are ever needed.
  int64_t too_few = 0;
  int64_t enough = 1;
  while (enough <= source_size &&
         data_in_whole_parts(enough, part_size, name_field_length) < source_size) {
    too_few = enough;
    enough *= 2;
  }
  while (enough - too_few > 1) {
    const int64_t middle = too_few + (enough - too_few) / 2;
    if (data_in_whole_parts(middle, part_size, name_field_length) >= source_size) {
      enough = middle;
    } else {
      too_few = middle;
    }
  }
  return enough;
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
