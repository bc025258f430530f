#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "erasure/galois_field.h"

namespace {

// The product by the definition: the carry-less product of the two polynomials, then the
// remainder of its division by the field's polynomial, one bit at a time from the top.
uint32_t slow_multiply(uint32_t a, uint32_t b, uint32_t polynomial, int bits) {
  uint32_t product = 0;
  for (int i = 0; i < bits; ++i) {
    if ((b >> i) & 1) {
      product ^= a << i;
    }
  }
  for (int i = 2 * bits - 2; i >= bits; --i) {
    if ((product >> i) & 1) {
      product ^= polynomial << (i - bits);
    }
  }
  return product;
}

struct FieldCase {
  const char* name;
  Field field;
  uint32_t polynomial;
  int bits;
};

const FieldCase kFields[] = {
    {"GF(2^8)", Field::gf256, 0x11D, 8},
    {"GF(2^16)", Field::gf65536, 0x1100B, 16},
};

// Pairs to try: every pair in GF(2^8); in GF(2^16) the small and the largest elements against
// everything near them, and random pairs.
std::vector<std::pair<uint16_t, uint16_t>> pairs_to_try(const FieldCase& f) {
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  const uint32_t size = 1u << f.bits;
  if (size <= 256) {
    for (uint32_t a = 0; a < size; ++a) {
      for (uint32_t b = 0; b < size; ++b) {
        pairs.emplace_back(a, b);
      }
    }
    return pairs;
  }
  for (uint32_t a : {0u, 1u, 2u, 3u, 0x8000u, 0xFFFEu, 0xFFFFu}) {
    for (uint32_t b = 0; b < size; b += 7) {
      pairs.emplace_back(a, b);
    }
  }
  std::mt19937 random(2016);
  for (int i = 0; i < 200000; ++i) {
    pairs.emplace_back(random() & 0xFFFF, random() & 0xFFFF);
  }
  return pairs;
}

TEST(GaloisField, ProductIsTheReducedCarrylessProduct) {
  for (const FieldCase& f : kFields) {
    for (const auto& [a, b] : pairs_to_try(f)) {
      ASSERT_EQ(gf_multiply(f.field, a, b), slow_multiply(a, b, f.polynomial, f.bits))
          << f.name << " " << a << " * " << b;
    }
  }
}

TEST(GaloisField, EveryNonzeroElementTimesItsInverseIsOne) {
  for (const FieldCase& f : kFields) {
    const uint32_t size = 1u << f.bits;
    for (uint32_t a = 1; a < size; ++a) {
      const uint16_t inverse = gf_inverse(f.field, static_cast<uint16_t>(a));
      ASSERT_EQ(slow_multiply(a, inverse, f.polynomial, f.bits), 1u) << f.name << " " << a;
      ASSERT_EQ(gf_divide(f.field, 1, static_cast<uint16_t>(a)), inverse) << f.name << " " << a;
    }
    EXPECT_EQ(gf_inverse(f.field, 0), 0) << f.name;
  }
}

// Distributivity and associativity over triples: in GF(2^8) every pair (a, b) with a sample of
// c; in GF(2^16) random triples.
TEST(GaloisField, MultiplicationDistributesAndAssociates) {
  for (const FieldCase& f : kFields) {
    std::mt19937 random(29);
    const uint32_t mask = (1u << f.bits) - 1;
    for (const auto& [a, b] : pairs_to_try(f)) {
      const auto c = static_cast<uint16_t>(random() & mask);
      ASSERT_EQ(gf_multiply(f.field, a, gf_add(b, c)),
                gf_add(gf_multiply(f.field, a, b), gf_multiply(f.field, a, c)))
          << f.name << " " << a << " * (" << b << " + " << c << ")";
      ASSERT_EQ(gf_multiply(f.field, gf_multiply(f.field, a, b), c),
                gf_multiply(f.field, a, gf_multiply(f.field, b, c)))
          << f.name << " (" << a << " * " << b << ") * " << c;
    }
  }
}

}  // namespace
