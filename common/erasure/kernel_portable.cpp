// The portable kernel: table look-ups in plain C++, on any host and byte order (a GF(2^16)
// symbol is read and written as its two bytes, low byte first, never as a host integer).
#include <cstddef>
#include <cstdint>

#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

namespace {

// Below this many bytes, building the 256-entry tables costs more than it saves.
constexpr size_t kShortRange = 256;

void multiply_accumulate_gf256_portable(const Gf256Tables& tables, const uint8_t* source,
                                        uint8_t* target, size_t bytes) {
  if (bytes < kShortRange) {
    multiply_accumulate_gf256_bytes(tables, source, target, bytes);
    return;
  }
  uint8_t product[256];
  for (int byte = 0; byte < 256; ++byte) {
    product[byte] = static_cast<uint8_t>(tables.low[byte & 15] ^ tables.high[byte >> 4]);
  }
  for (size_t i = 0; i < bytes; ++i) {
    target[i] ^= product[source[i]];
  }
}

void multiply_accumulate_gf65536_portable(const Gf65536Tables& tables, const uint8_t* source,
                                          uint8_t* target, size_t bytes) {
  if (bytes < kShortRange) {
    multiply_accumulate_gf65536_symbols(tables, source, target, bytes);
    return;
  }
  // The products of the symbol's low byte and of its high byte, as 16-bit values.
  uint16_t of_low[256];
  uint16_t of_high[256];
  const auto& t = tables.product;
  for (int byte = 0; byte < 256; ++byte) {
    const int n0 = byte & 15;
    const int n1 = byte >> 4;
    of_low[byte] =
        static_cast<uint16_t>((t[0][0][n0] ^ t[1][0][n1]) | (t[0][1][n0] ^ t[1][1][n1]) << 8);
    of_high[byte] =
        static_cast<uint16_t>((t[2][0][n0] ^ t[3][0][n1]) | (t[2][1][n0] ^ t[3][1][n1]) << 8);
  }
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const uint16_t product = of_low[source[i]] ^ of_high[source[i + 1]];
    target[i] ^= static_cast<uint8_t>(product & 0xFF);
    target[i + 1] ^= static_cast<uint8_t>(product >> 8);
  }
}

}  // namespace

void multiply_accumulate_gf256_bytes(const Gf256Tables& tables, const uint8_t* source,
                                     uint8_t* target, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) {
    target[i] ^= tables.low[source[i] & 15] ^ tables.high[source[i] >> 4];
  }
}

void multiply_accumulate_gf65536_symbols(const Gf65536Tables& tables, const uint8_t* source,
                                         uint8_t* target, size_t bytes) {
  const auto& t = tables.product;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const int n0 = source[i] & 15;
    const int n1 = source[i] >> 4;
    const int n2 = source[i + 1] & 15;
    const int n3 = source[i + 1] >> 4;
    target[i] ^= t[0][0][n0] ^ t[1][0][n1] ^ t[2][0][n2] ^ t[3][0][n3];
    target[i + 1] ^= t[0][1][n0] ^ t[1][1][n1] ^ t[2][1][n2] ^ t[3][1][n3];
  }
}

const RegionKernel& portable_region_kernel() {
  static const RegionKernel kernel = {"portable", multiply_accumulate_gf256_portable,
                                      multiply_accumulate_gf65536_portable};
  return kernel;
}
