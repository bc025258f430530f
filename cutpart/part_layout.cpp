#include "part_layout.h"

#include <algorithm>

#include "part_header.h"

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
