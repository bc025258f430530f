// Arithmetic in the two finite fields of the recovery code, one element at a time.
//
// GF(2^8):  bytes, reduced by x^8 + x^4 + x^3 + x^2 + 1 (0x11D).
// GF(2^16): 16-bit values, reduced by x^16 + x^12 + x^3 + x + 1 (0x1100B).
// In both, addition (and subtraction) is XOR and x (the value 2) generates every nonzero
// element, so products and inverses go through tables of logarithms built on first use.
#pragma once

#include <cstdint>

enum class Field {
  gf256,    // symbols of one byte
  gf65536,  // symbols of two bytes, low byte first
};

inline constexpr uint32_t kGf256Polynomial = 0x11D;
inline constexpr uint32_t kGf65536Polynomial = 0x1100B;

// How many elements the field has (256 or 65536), and so how many distinct evaluation points.
uint32_t field_size(Field field);

// Bytes per symbol: 1 or 2.
int symbol_bytes(Field field);

uint16_t gf_multiply(Field field, uint16_t a, uint16_t b);
// The element whose product with `a` is 1; 0 has none, and gives 0.
uint16_t gf_inverse(Field field, uint16_t a);
uint16_t gf_divide(Field field, uint16_t a, uint16_t b);

inline uint16_t gf_add(uint16_t a, uint16_t b) {
  return static_cast<uint16_t>(a ^ b);
}
