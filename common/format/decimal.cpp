#include "format/decimal.h"

#include <limits>

namespace {

// Skips the leading blanks and tabs and the sign; returns whether the sign was '-'.
bool skip_to_digits(std::string_view text, size_t& i) {
  i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return negative;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

int16_t read_decimal_low_16_bits(std::string_view text) {
  size_t i = 0;
  const bool negative = skip_to_digits(text, i);
  // Only the low 16 bits count, so arithmetic modulo 2^16 on an unsigned value is exact.
  uint16_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  }
  if (negative) {
    value = static_cast<uint16_t>(0u - value);
  }
  return static_cast<int16_t>(value);
}

int64_t read_decimal_unreduced(std::string_view text) {
  size_t i = 0;
  const bool negative = skip_to_digits(text, i);
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    const int digit = text[i] - '0';
    value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
  }
  return negative ? -value : value;
}
