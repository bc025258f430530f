// The AVX2 kernel (x86-64): the SSSE3 kernel's look-ups on 32 bytes at a time (vpshufb looks up
// each 16-byte lane in its own copy of the table). Compiled for the baseline processor; only
// these functions use AVX2, and the kernel list offers them only where the processor (and the
// system, which must save the wide registers) has it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

#define PARTSET_AVX2 __attribute__((target("avx2")))

namespace {

PARTSET_AVX2 __m256i load(const void* bytes) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(bytes));
}

// A 16-byte table in both lanes.
PARTSET_AVX2 __m256i load_table(const uint8_t* table) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

PARTSET_AVX2 void xor_into(uint8_t* target, __m256i value) {
  __m256i* place = reinterpret_cast<__m256i*>(target);
  _mm256_storeu_si256(place, _mm256_xor_si256(_mm256_loadu_si256(place), value));
}

PARTSET_AVX2 __m256i look_up(__m256i low, __m256i high, __m256i bytes) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low_nibbles = _mm256_and_si256(bytes, nibble);
  const __m256i high_nibbles = _mm256_and_si256(_mm256_srli_epi64(bytes, 4), nibble);
  return _mm256_xor_si256(_mm256_shuffle_epi8(low, low_nibbles),
                          _mm256_shuffle_epi8(high, high_nibbles));
}

PARTSET_AVX2 void multiply_accumulate_gf256_avx2(const Gf256Tables& tables, const uint8_t* source,
                                                 uint8_t* target, size_t bytes) {
  const __m256i low = load_table(tables.low);
  const __m256i high = load_table(tables.high);
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    const __m256i first = look_up(low, high, load(source + i));
    const __m256i second = look_up(low, high, load(source + i + 32));
    xor_into(target + i, first);
    xor_into(target + i + 32, second);
  }
  for (; i + 32 <= bytes; i += 32) {
    xor_into(target + i, look_up(low, high, load(source + i)));
  }
  multiply_accumulate_gf256_bytes(tables, source + i, target + i, bytes - i);
}

// 64 bytes (32 symbols) at a time, as the SSSE3 kernel does 32: vpackuswb and vpunpck work
// within each lane, so gathering the low and high bytes and putting them back keeps each lane's
// symbols in place.
PARTSET_AVX2 void multiply_accumulate_gf65536_avx2(const Gf65536Tables& tables,
                                                   const uint8_t* source, uint8_t* target,
                                                   size_t bytes) {
  const auto& t = tables.product;
  const __m256i low_of_0 = load_table(t[0][0]), high_of_0 = load_table(t[0][1]);
  const __m256i low_of_1 = load_table(t[1][0]), high_of_1 = load_table(t[1][1]);
  const __m256i low_of_2 = load_table(t[2][0]), high_of_2 = load_table(t[2][1]);
  const __m256i low_of_3 = load_table(t[3][0]), high_of_3 = load_table(t[3][1]);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low_byte = _mm256_set1_epi16(0x00FF);
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    const __m256i first = load(source + i);
    const __m256i second = load(source + i + 32);
    const __m256i lows =
        _mm256_packus_epi16(_mm256_and_si256(first, low_byte), _mm256_and_si256(second, low_byte));
    const __m256i highs =
        _mm256_packus_epi16(_mm256_srli_epi16(first, 8), _mm256_srli_epi16(second, 8));
    const __m256i n0 = _mm256_and_si256(lows, nibble);
    const __m256i n1 = _mm256_and_si256(_mm256_srli_epi64(lows, 4), nibble);
    const __m256i n2 = _mm256_and_si256(highs, nibble);
    const __m256i n3 = _mm256_and_si256(_mm256_srli_epi64(highs, 4), nibble);
    const __m256i product_lows = _mm256_xor_si256(
        _mm256_xor_si256(_mm256_shuffle_epi8(low_of_0, n0), _mm256_shuffle_epi8(low_of_1, n1)),
        _mm256_xor_si256(_mm256_shuffle_epi8(low_of_2, n2), _mm256_shuffle_epi8(low_of_3, n3)));
    const __m256i product_highs = _mm256_xor_si256(
        _mm256_xor_si256(_mm256_shuffle_epi8(high_of_0, n0), _mm256_shuffle_epi8(high_of_1, n1)),
        _mm256_xor_si256(_mm256_shuffle_epi8(high_of_2, n2), _mm256_shuffle_epi8(high_of_3, n3)));
    xor_into(target + i, _mm256_unpacklo_epi8(product_lows, product_highs));
    xor_into(target + i + 32, _mm256_unpackhi_epi8(product_lows, product_highs));
  }
  multiply_accumulate_gf65536_symbols(tables, source + i, target + i, bytes - i);
}

}  // namespace

const RegionKernel& avx2_region_kernel() {
  static const RegionKernel kernel = {"avx2", multiply_accumulate_gf256_avx2,
                                      multiply_accumulate_gf65536_avx2};
  return kernel;
}
