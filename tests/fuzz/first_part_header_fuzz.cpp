// First-part header check: the input is a header as the check receives it (not necessarily ended
// by the reading), and the round trip from a built header through the reading and the check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/decimal.h"
#include "format/part_header.h"
#include "fuzz_support.h"

namespace {

struct ExpectedFirstHeader {
  bool accepted = false;
  std::string name_field;
  std::string count_field;
  size_t length = 0;
};

// The check told field by field: the tag, the name up to '=', the count up to '=', the reserved
// field up to '|'; anything missing refuses the header.
ExpectedFirstHeader reference_check(std::string_view header) {
  ExpectedFirstHeader expected;
  if (header.size() < 6 || header.compare(0, 6, "Split:") != 0) {
    return expected;
  }
  enum class Field { name, count, reserved } field = Field::name;
  for (size_t i = 6; i < header.size(); ++i) {
    const char c = header[i];
    if (field == Field::name) {
      if (c == '=') {
        field = Field::count;
      } else {
        expected.name_field += c;
      }
    } else if (field == Field::count) {
      if (c == '=') {
        field = Field::reserved;
      } else {
        expected.count_field += c;
      }
    } else if (c == '|') {
      expected.accepted = true;
      expected.length = i + 1;
      return expected;
    }
  }
  return expected;
}

// A header built by the splitter, followed by part data, is read back and accepted with the
// fields it was built from.
void check_round_trip(std::string_view name_field, int16_t part_count, std::string_view data) {
  if (!name_field_is_storable(name_field)) {
    return;
  }
  const std::string built = build_first_part_header(name_field, part_count);
  FUZZ_CHECK(built.size() == first_part_header_length(name_field.size(), part_count));
  if (built.size() > kMaxHeaderLength) {
    return;  // the splitter refuses such a set before writing it
  }
  const std::string part_file = built + std::string(data);
  const ExactBytes start(std::string_view(part_file).substr(0, kMaxHeaderLength));
  const std::string_view header = take_header(start.view());
  FUZZ_CHECK(header == built);
  FirstPartHeader result;
  FUZZ_CHECK(check_first_part_header(header, result) == FirstHeaderCheck::ok);
  FUZZ_CHECK(result.name_field == name_field);
  FUZZ_CHECK(result.part_count == part_count);
  FUZZ_CHECK(result.length == built.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ExactBytes header(as_bytes(data, size));
  FirstPartHeader result;
  const bool accepted = check_first_part_header(header.view(), result) == FirstHeaderCheck::ok;
  const ExpectedFirstHeader expected = reference_check(header.view());

  FUZZ_CHECK(accepted == expected.accepted);
  if (accepted) {
    FUZZ_CHECK(result.length <= header.view().size());
    FUZZ_CHECK(result.length == expected.length);
    FUZZ_CHECK(header.view()[result.length - 1] == '|');
    FUZZ_CHECK(result.name_field == expected.name_field);
    FUZZ_CHECK(result.name_field.find('=') == std::string::npos);
    FUZZ_CHECK(result.part_count == read_decimal_low_16_bits(expected.count_field));
    check_round_trip(result.name_field, result.part_count, header.view().substr(result.length));
  }
  // Any name field and count the input spells out, built into a header.
  InputReader input(data, size);
  const int16_t part_count = input.take_int16();
  const std::string_view rest = input.rest();
  const size_t name_end = rest.find('\0');
  check_round_trip(rest.substr(0, name_end), part_count,
                   name_end == std::string_view::npos ? std::string_view() : rest.substr(name_end));
  return 0;
}
