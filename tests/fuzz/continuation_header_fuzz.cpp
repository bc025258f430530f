// Continuation header check. Input: the expected part number (2 bytes, low byte first), the
// length of part 01's name field (1 byte), that name field, then the header bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/decimal.h"
#include "format/part_header.h"
#include "format/part_names.h"
#include "fuzz_support.h"

namespace {

struct ExpectedContinuation {
  ContinuationHeaderCheck result = ContinuationHeaderCheck::bad_header;
  size_t length = 0;
};

// The check told in the order the joiner applies it: the tag, the name field up to '=' against
// part 01's, the number field up to '|' against the expected number.
ExpectedContinuation reference_check(std::string_view header, std::string_view first_name_field,
                                     int16_t expected_part_number) {
  ExpectedContinuation expected;
  if (header.size() < 3 || header.compare(0, 3, "Sp:") != 0) {
    return expected;
  }
  std::string name_field;
  size_t i = 3;
  for (; i < header.size() && header[i] != '='; ++i) {
    name_field += header[i];
  }
  if (i == header.size()) {
    return expected;
  }
  if (name_field != first_name_field) {
    expected.result = ContinuationHeaderCheck::name_mismatch;
    return expected;
  }
  std::string number_field;
  for (++i; i < header.size() && header[i] != '|'; ++i) {
    number_field += header[i];
  }
  if (i == header.size()) {
    return expected;
  }
  if (read_decimal_low_16_bits(number_field) != expected_part_number) {
    expected.result = ContinuationHeaderCheck::incorrect_part;
    return expected;
  }
  expected.result = ContinuationHeaderCheck::ok;
  expected.length = i + 1;
  return expected;
}

// Checks one header against one name field and number, and the properties of its answer.
void check_header(std::string_view header, std::string_view first_name_field,
                  int16_t expected_part_number) {
  const ExactBytes name(first_name_field);
  size_t length = 0;
  const ContinuationHeaderCheck result =
      check_continuation_header(header, name.view(), expected_part_number, length);
  const ExpectedContinuation expected =
      reference_check(header, first_name_field, expected_part_number);
  FUZZ_CHECK(result == expected.result);
  if (result == ContinuationHeaderCheck::ok) {
    FUZZ_CHECK(length == expected.length);
    FUZZ_CHECK(length <= header.size());
    FUZZ_CHECK(header[length - 1] == '|');
    // The name field accepted is the one given, byte for byte.
    FUZZ_CHECK(header.substr(3, first_name_field.size()) == first_name_field);
    FUZZ_CHECK(header[3 + first_name_field.size()] == '=');
  }
}

// A header built for part k of a set, followed by part data, is read back and accepted as part
// k of that set and of no other place.
void check_round_trip(std::string_view name_field, int16_t part_number, std::string_view data) {
  if (!name_field_is_storable(name_field) || part_number < 1 || part_number > kMaxParts) {
    return;
  }
  const std::string built = build_continuation_header(name_field, two_digit_number(part_number));
  FUZZ_CHECK(built.size() == continuation_header_length(name_field.size()));
  if (built.size() > kMaxHeaderLength) {
    return;
  }
  const std::string part_file = built + std::string(data);
  const ExactBytes start(std::string_view(part_file).substr(0, kMaxHeaderLength));
  const std::string_view header = take_header(start.view());
  FUZZ_CHECK(header == built);
  size_t length = 0;
  FUZZ_CHECK(check_continuation_header(header, name_field, part_number, length) ==
             ContinuationHeaderCheck::ok);
  FUZZ_CHECK(length == built.size());
  const int16_t other_number = static_cast<int16_t>(part_number % kMaxParts + 1);
  FUZZ_CHECK(check_continuation_header(header, name_field, other_number, length) ==
             ContinuationHeaderCheck::incorrect_part);
  const std::string other_name = std::string(name_field) + "x";
  FUZZ_CHECK(check_continuation_header(header, other_name, part_number, length) ==
             ContinuationHeaderCheck::name_mismatch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader input(data, size);
  const int16_t expected_part_number = input.take_int16();
  const std::string_view first_name_field = input.take_bytes(input.take_byte());
  const ExactBytes header(input.rest());

  check_header(header.view(), first_name_field, expected_part_number);
  // The same header against the name field it holds, so that the later checks are reached.
  const std::string_view view = header.view();
  const size_t separator = view.find('=', 3);
  if (view.substr(0, 3) == "Sp:" && separator != std::string_view::npos) {
    check_header(view, view.substr(3, separator - 3), expected_part_number);
  }
  // What the joiner does: the header as read from the part file.
  check_header(take_header(view), first_name_field, expected_part_number);

  check_round_trip(first_name_field, expected_part_number, view);
  return 0;
}
