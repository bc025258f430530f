// Decimal reading, against a reference that reads the whole number exactly and only then keeps
// its low 16 bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/decimal.h"
#include "fuzz_support.h"

namespace {

// Low 16 bits of a decimal number of any length: the number is held as its digits and halved
// sixteen times by long division; the remainders are its bits, lowest first.
uint32_t low_16_bits(std::string digits) {
  uint32_t bits = 0;
  for (int bit = 0; bit < 16; ++bit) {
    int carry = 0;
    for (char& digit : digits) {
      const int value = carry * 10 + (digit - '0');
      digit = static_cast<char>('0' + value / 2);
      carry = value % 2;
    }
    bits |= static_cast<uint32_t>(carry) << bit;
  }
  return bits;
}

int16_t reference_read_decimal_low_16_bits(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  std::string_view rest = first == std::string_view::npos ? std::string_view() : text.substr(first);
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  std::string digits;
  for (char c : rest) {
    if (c < '0' || c > '9') {
      break;
    }
    digits += c;
  }
  int32_t value = static_cast<int32_t>(low_16_bits(digits));
  if (negative) {
    value = (65536 - value) % 65536;
  }
  return static_cast<int16_t>(value >= 32768 ? value - 65536 : value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ExactBytes text(as_bytes(data, size));
  const int16_t value = read_decimal_low_16_bits(text.view());
  FUZZ_CHECK(value == reference_read_decimal_low_16_bits(text.view()));
  return 0;
}
