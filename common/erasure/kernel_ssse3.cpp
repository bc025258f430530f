// The SSSE3 kernel (x86-64): 16 bytes at a time, each product looked up by its nibbles with
// pshufb. Compiled for the baseline processor; only these functions use SSSE3, and the kernel
// list offers them only where the processor has it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

#define PARTSET_SSSE3 __attribute__((target("ssse3")))

namespace {

PARTSET_SSSE3 __m128i load(const void* bytes) {
  return _mm_loadu_si128(static_cast<const __m128i*>(bytes));
}

PARTSET_SSSE3 void xor_into(uint8_t* target, __m128i value) {
  __m128i* place = reinterpret_cast<__m128i*>(target);
  _mm_storeu_si128(place, _mm_xor_si128(_mm_loadu_si128(place), value));
}

// The product of each byte: low[n & 15] ^ high[n >> 4].
PARTSET_SSSE3 __m128i look_up(__m128i low, __m128i high, __m128i bytes) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low_nibbles = _mm_and_si128(bytes, nibble);
  const __m128i high_nibbles = _mm_and_si128(_mm_srli_epi64(bytes, 4), nibble);
  return _mm_xor_si128(_mm_shuffle_epi8(low, low_nibbles), _mm_shuffle_epi8(high, high_nibbles));
}

PARTSET_SSSE3 void multiply_accumulate_gf256_ssse3(const Gf256Tables& tables, const uint8_t* source,
                                                   uint8_t* target, size_t bytes) {
  const __m128i low = load(tables.low);
  const __m128i high = load(tables.high);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m128i first = look_up(low, high, load(source + i));
    const __m128i second = look_up(low, high, load(source + i + 16));
    xor_into(target + i, first);
    xor_into(target + i + 16, second);
  }
  for (; i + 16 <= bytes; i += 16) {
    xor_into(target + i, look_up(low, high, load(source + i)));
  }
  multiply_accumulate_gf256_bytes(tables, source + i, target + i, bytes - i);
}

// 32 bytes (16 symbols) at a time: the symbols' low bytes and high bytes are gathered into one
// vector each, their four nibbles looked up in the eight tables (two product bytes for each
// nibble place), and the product bytes put back in symbol order.
PARTSET_SSSE3 void multiply_accumulate_gf65536_ssse3(const Gf65536Tables& tables,
                                                     const uint8_t* source, uint8_t* target,
                                                     size_t bytes) {
  const auto& t = tables.product;
  const __m128i low_of_0 = load(t[0][0]), high_of_0 = load(t[0][1]);
  const __m128i low_of_1 = load(t[1][0]), high_of_1 = load(t[1][1]);
  const __m128i low_of_2 = load(t[2][0]), high_of_2 = load(t[2][1]);
  const __m128i low_of_3 = load(t[3][0]), high_of_3 = load(t[3][1]);
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low_byte = _mm_set1_epi16(0x00FF);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m128i first = load(source + i);
    const __m128i second = load(source + i + 16);
    const __m128i lows =
        _mm_packus_epi16(_mm_and_si128(first, low_byte), _mm_and_si128(second, low_byte));
    const __m128i highs = _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8));
    const __m128i n0 = _mm_and_si128(lows, nibble);
    const __m128i n1 = _mm_and_si128(_mm_srli_epi64(lows, 4), nibble);
    const __m128i n2 = _mm_and_si128(highs, nibble);
    const __m128i n3 = _mm_and_si128(_mm_srli_epi64(highs, 4), nibble);
    const __m128i product_lows = _mm_xor_si128(
        _mm_xor_si128(_mm_shuffle_epi8(low_of_0, n0), _mm_shuffle_epi8(low_of_1, n1)),
        _mm_xor_si128(_mm_shuffle_epi8(low_of_2, n2), _mm_shuffle_epi8(low_of_3, n3)));
    const __m128i product_highs = _mm_xor_si128(
        _mm_xor_si128(_mm_shuffle_epi8(high_of_0, n0), _mm_shuffle_epi8(high_of_1, n1)),
        _mm_xor_si128(_mm_shuffle_epi8(high_of_2, n2), _mm_shuffle_epi8(high_of_3, n3)));
    xor_into(target + i, _mm_unpacklo_epi8(product_lows, product_highs));
    xor_into(target + i + 16, _mm_unpackhi_epi8(product_lows, product_highs));
  }
  multiply_accumulate_gf65536_symbols(tables, source + i, target + i, bytes - i);
}

}  // namespace

const RegionKernel& ssse3_region_kernel() {
  static const RegionKernel kernel = {"ssse3", multiply_accumulate_gf256_ssse3,
                                      multiply_accumulate_gf65536_ssse3};
  return kernel;
}
