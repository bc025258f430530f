// Decimal reading as the part headers and the -filesize option use it.
#pragma once

#include <cstdint>
#include <string_view>

// Skips leading blanks and tabs, takes one optional '+' or '-', then decimal digits up to the
// first character that is not a digit. No digits give 0. The result is the low 16 bits of the
// number read, as a signed value: "70000" gives 4464, "65536" gives 0.
int16_t read_decimal_low_16_bits(std::string_view text);

// The same reading without the 16-bit reduction, for telling a count that is out of range from
// one that only wraps into it: "65537" gives 65537, "-1" gives -1. A number too large for 64
// bits gives the largest (or smallest) 64-bit value.
int64_t read_decimal_unreduced(std::string_view text);
