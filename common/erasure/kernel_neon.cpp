// The NEON kernel (64-bit ARM, where NEON is always present): 16 bytes at a time, each product
// looked up by its nibbles with tbl. In GF(2^16), ld2 and st2 split the symbols into their low
// and high bytes and join them back.
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

namespace {

// Multiplies 16 bytes by one constant. A product distributes over XOR, so a byte's product is that
// of its low nibble XOR that of its high nibble: 0xA7 gives low[7] ^ high[10].
uint8x16_t look_up(uint8x16_t low, uint8x16_t high, uint8x16_t bytes) {
  const uint8x16_t low_nibbles = vandq_u8(bytes, vdupq_n_u8(0x0F));
  // The shift works on each byte separately and brings in zeros, so the indices stay within 0 to
  // 15 without a mask; tbl would give 0 for a larger index.
  const uint8x16_t high_nibbles = vshrq_n_u8(bytes, 4);
  return veorq_u8(vqtbl1q_u8(low, low_nibbles), vqtbl1q_u8(high, high_nibbles));
}

void multiply_accumulate_gf256_neon(const Gf256Tables& tables, const uint8_t* source,
                                    uint8_t* target, size_t bytes) {
  const uint8x16_t low = vld1q_u8(tables.low);
  const uint8x16_t high = vld1q_u8(tables.high);
  size_t i = 0;
  // Two vectors a turn, then at most one more, then the byte loop: 55 bytes go as 32, 16 and 7.
  for (; i + 32 <= bytes; i += 32) {
    const uint8x16_t first = look_up(low, high, vld1q_u8(source + i));
    const uint8x16_t second = look_up(low, high, vld1q_u8(source + i + 16));
    vst1q_u8(target + i, veorq_u8(vld1q_u8(target + i), first));
    vst1q_u8(target + i + 16, veorq_u8(vld1q_u8(target + i + 16), second));
  }
  for (; i + 16 <= bytes; i += 16) {
    const uint8x16_t product = look_up(low, high, vld1q_u8(source + i));
    vst1q_u8(target + i, veorq_u8(vld1q_u8(target + i), product));
  }
  multiply_accumulate_gf256_bytes(tables, source + i, target + i, bytes - i);
}

void multiply_accumulate_gf65536_neon(const Gf65536Tables& tables, const uint8_t* source,
                                      uint8_t* target, size_t bytes) {
  // t[p][0] holds the low byte and t[p][1] the high byte of the product for nibble place p, place
  // 0 being the lowest four bits of the symbol.
  const auto& t = tables.product;
  const uint8x16_t low_of_0 = vld1q_u8(t[0][0]), high_of_0 = vld1q_u8(t[0][1]);
  const uint8x16_t low_of_1 = vld1q_u8(t[1][0]), high_of_1 = vld1q_u8(t[1][1]);
  const uint8x16_t low_of_2 = vld1q_u8(t[2][0]), high_of_2 = vld1q_u8(t[2][1]);
  const uint8x16_t low_of_3 = vld1q_u8(t[3][0]), high_of_3 = vld1q_u8(t[3][1]);
  const uint8x16_t nibble = vdupq_n_u8(0x0F);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const uint8x16x2_t symbols = vld2q_u8(source + i);  // val[0] low bytes, val[1] high bytes
    // For the symbol 0x1234, stored as 0x34 then 0x12, the four indices n0 to n3 are 4, 3, 2 and
    // 1.
    const uint8x16_t n0 = vandq_u8(symbols.val[0], nibble);
    const uint8x16_t n1 = vshrq_n_u8(symbols.val[0], 4);
    const uint8x16_t n2 = vandq_u8(symbols.val[1], nibble);
    const uint8x16_t n3 = vshrq_n_u8(symbols.val[1], 4);
    // The target is split the same way as the source, so the low and high product bytes can be
    // added directly and st2 restores the symbol order.
    uint8x16x2_t sums = vld2q_u8(target + i);
    sums.val[0] = veorq_u8(sums.val[0],
                           veorq_u8(veorq_u8(vqtbl1q_u8(low_of_0, n0), vqtbl1q_u8(low_of_1, n1)),
                                    veorq_u8(vqtbl1q_u8(low_of_2, n2), vqtbl1q_u8(low_of_3, n3))));
    sums.val[1] = veorq_u8(
        sums.val[1], veorq_u8(veorq_u8(vqtbl1q_u8(high_of_0, n0), vqtbl1q_u8(high_of_1, n1)),
                              veorq_u8(vqtbl1q_u8(high_of_2, n2), vqtbl1q_u8(high_of_3, n3))));
    vst2q_u8(target + i, sums);
  }
  // Fewer than 32 bytes remain. The symbol loop takes whole pairs only, so the range must start on
  // a symbol and have an even length for every byte to be handled.
  multiply_accumulate_gf65536_symbols(tables, source + i, target + i, bytes - i);
}

}  // namespace

const RegionKernel& neon_region_kernel() {
  static const RegionKernel kernel = {"neon", multiply_accumulate_gf256_neon,
                                      multiply_accumulate_gf65536_neon};
  return kernel;
}
