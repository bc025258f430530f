// Header reading: the input is the start of a part file, as many bytes as the file holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/part_header.h"
#include "fuzz_support.h"

namespace {

// The joiner's reading told byte by byte: keep each byte, stop after the first '|' or after
// 300 bytes, or where the file ends.
size_t reference_header_length(std::string_view start) {
  size_t kept = 0;
  while (kept < start.size() && kept < kMaxHeaderLength) {
    ++kept;
    if (start[kept - 1] == '|') {
      break;
    }
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ExactBytes start(as_bytes(data, size));
  const std::string_view header = take_header(start.view());

  FUZZ_CHECK(header.size() <= start.view().size());
  FUZZ_CHECK(header.size() <= kMaxHeaderLength);
  FUZZ_CHECK(header.data() == start.view().data());
  FUZZ_CHECK(header.size() == reference_header_length(start.view()));
  // A '|' can only be the last byte kept, and the bytes kept always end with one when the
  // first 300 bytes hold one.
  const size_t bar = header.find('|');
  FUZZ_CHECK(bar == std::string_view::npos || bar + 1 == header.size());
  if (bar == std::string_view::npos) {
    FUZZ_CHECK(start.view().substr(0, kMaxHeaderLength).find('|') == std::string_view::npos);
  }
  // Reading the header alone gives the same header.
  FUZZ_CHECK(take_header(header) == header);

  // The checks on what the joiner reads: an accepted header ends exactly where the reading
  // stopped, so the data begin right after the header bytes.
  FirstPartHeader first;
  if (check_first_part_header(header, first) == FirstHeaderCheck::ok) {
    FUZZ_CHECK(first.length == header.size());
    FUZZ_CHECK(header.back() == '|');
  }
  return 0;
}
