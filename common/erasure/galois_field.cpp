#include "erasure/galois_field.h"

#include <array>
#include <cstddef>

namespace {

// Powers of the generator x and their logarithms. `power` holds two periods, so that the sum
// of two logarithms indexes it without a reduction. Built in place (the GF(2^16) tables take
// 384 KiB: more than a WebAssembly stack holds).
template <size_t kSize>
struct LogTables {
  std::array<uint16_t, 2 * (kSize - 1)> power{};
  std::array<uint16_t, kSize> logarithm{};

  explicit LogTables(uint32_t polynomial) {
    uint32_t element = 1;
    for (size_t exponent = 0; exponent < kSize - 1; ++exponent) {
      power[exponent] = static_cast<uint16_t>(element);
      power[exponent + kSize - 1] = static_cast<uint16_t>(element);
      logarithm[element] = static_cast<uint16_t>(exponent);
      element <<= 1;
      if (element & kSize) {
        element ^= polynomial;
      }
    }
  }
};

const LogTables<256>& gf256_tables() {
  static const LogTables<256> tables(kGf256Polynomial);
  return tables;
}

// On the heap, made on first use: as a static object the tables would sit in the programs'
// image (its zeroed data), which every run maps, even one that never uses the larger field, and
// which a run under a tight memory limit cannot map (it dies before it can say so).
const LogTables<65536>& gf65536_tables() {
  static const LogTables<65536>* const tables = new LogTables<65536>(kGf65536Polynomial);
  return *tables;
}

template <size_t kSize>
uint16_t multiply_by_logs(const LogTables<kSize>& tables, uint16_t a, uint16_t b) {
  if (a == 0 || b == 0) {
    return 0;
  }
  return tables.power[tables.logarithm[a] + tables.logarithm[b]];
}

template <size_t kSize>
uint16_t inverse_by_logs(const LogTables<kSize>& tables, uint16_t a) {
  if (a == 0) {
    return 0;
  }
  return tables.power[(kSize - 1) - tables.logarithm[a]];
}

}  // namespace

uint32_t field_size(Field field) {
  return field == Field::gf256 ? 256 : 65536;
}

int symbol_bytes(Field field) {
  return field == Field::gf256 ? 1 : 2;
}

uint16_t gf_multiply(Field field, uint16_t a, uint16_t b) {
  if (field == Field::gf256) {
    return multiply_by_logs(gf256_tables(), static_cast<uint8_t>(a), static_cast<uint8_t>(b));
  }
  return multiply_by_logs(gf65536_tables(), a, b);
}

uint16_t gf_inverse(Field field, uint16_t a) {
  if (field == Field::gf256) {
    return inverse_by_logs(gf256_tables(), static_cast<uint8_t>(a));
  }
  return inverse_by_logs(gf65536_tables(), a);
}

uint16_t gf_divide(Field field, uint16_t a, uint16_t b) {
  return gf_multiply(field, a, gf_inverse(field, b));
}
