/*
 * Runs tables of texts through the two decimal readers and compares the results, one narrowed to a
 * signed 16-bit value, the other kept in 64 bits.
 */
#include "format/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DecimalCase {
  const char* text;
  int16_t value;
};

TEST(ReadDecimal, TakesSignAndDigitsAfterBlanksAndKeepsLow16Bits) {
  // Narrowing wraps modulo 65536: 70000 - 65536 = 4464, and 65535 has all 16 bits set, which reads
  // as -1. The twenty nines also give -1, the low 16 bits of INT64_MAX.
  const DecimalCase cases[] = {
      {"", 0},          {"abc", 0},        {"12K", 12},   {"1.5", 1},
      {"  \t 42", 42},  {"+2", 2},         {"02", 2},     {"-2", -2},
      {"- 2", 0},       {"+-2", 0},        {"2=0|", 2},   {"1420", 1420},
      {"32767", 32767}, {"32768", -32768}, {"65535", -1}, {"65536", 0},
      {"70000", 4464},  {"-70000", -4464}, {"\n5", 0},    {"99999999999999999999", -1},
  };
  for (const DecimalCase& c : cases) {
    EXPECT_EQ(read_decimal_low_16_bits(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

struct UnreducedCase {
  const char* text;
  int64_t value;
};

TEST(ReadDecimalUnreduced, KeepsTheWholeNumberSoThatWrappedCountsShow) {
  // Past the 64-bit range the expected value stays at the limit, with the same magnitude for both
  // signs.
  const UnreducedCase cases[] = {
      {"", 0},
      {"x", 0},
      {"3=0|", 3},
      {" +99", 99},
      {"-1", -1},
      {"0", 0},
      {"65536", 65536},
      {"65537", 65537},
      {"-70000", -70000},
      {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", -INT64_MAX},
  };
  for (const UnreducedCase& c : cases) {
    EXPECT_EQ(read_decimal_unreduced(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

}  // namespace
