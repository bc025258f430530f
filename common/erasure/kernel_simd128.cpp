// The WebAssembly SIMD128 kernel, built when the compiler targets simd128: 16 bytes at a time,
// each product looked up by its nibbles with i8x16.swizzle.
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

namespace {

// The address needs no alignment, so a range may start at any byte of a buffer.
v128_t load(const void* bytes) {
  return wasm_v128_load(bytes);
}

void xor_into(uint8_t* target, v128_t value) {
  wasm_v128_store(target, wasm_v128_xor(wasm_v128_load(target), value));
}

// Splits each byte into nibbles and XORs the two partial products: 0x5C gives low[12] ^ high[5].
// Both indices are at most 15, which matters because swizzle yields 0 for anything larger.
v128_t look_up(v128_t low, v128_t high, v128_t bytes) {
  const v128_t low_nibbles = wasm_v128_and(bytes, wasm_u8x16_splat(0x0F));
  const v128_t high_nibbles = wasm_u8x16_shr(bytes, 4);
  return wasm_v128_xor(wasm_i8x16_swizzle(low, low_nibbles),
                       wasm_i8x16_swizzle(high, high_nibbles));
}

void multiply_accumulate_gf256_simd128(const Gf256Tables& tables, const uint8_t* source,
                                       uint8_t* target, size_t bytes) {
  const v128_t low = load(tables.low);
  const v128_t high = load(tables.high);
  size_t i = 0;
  // Both products are computed before either store. A range of 55 bytes takes one turn here, one
  // in the 16-byte loop, and leaves 7 for the byte loop.
  for (; i + 32 <= bytes; i += 32) {
    const v128_t first = look_up(low, high, load(source + i));
    const v128_t second = look_up(low, high, load(source + i + 16));
    xor_into(target + i, first);
    xor_into(target + i + 16, second);
  }
  for (; i + 16 <= bytes; i += 16) {
    xor_into(target + i, look_up(low, high, load(source + i)));
  }
  multiply_accumulate_gf256_bytes(tables, source + i, target + i, bytes - i);
}

// 32 bytes (16 symbols) at a time: the low and high bytes gathered by narrowing, looked up, and
// interleaved back by shuffles.
void multiply_accumulate_gf65536_simd128(const Gf65536Tables& tables, const uint8_t* source,
                                         uint8_t* target, size_t bytes) {
  // The first index of t is the nibble's place in the symbol, lowest first; the second picks the
  // low (0) or high (1) byte of the product.
  const auto& t = tables.product;
  const v128_t low_of_0 = load(t[0][0]), high_of_0 = load(t[0][1]);
  const v128_t low_of_1 = load(t[1][0]), high_of_1 = load(t[1][1]);
  const v128_t low_of_2 = load(t[2][0]), high_of_2 = load(t[2][1]);
  const v128_t low_of_3 = load(t[3][0]), high_of_3 = load(t[3][1]);
  const v128_t nibble = wasm_u8x16_splat(0x0F);
  const v128_t low_byte = wasm_u16x8_splat(0x00FF);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const v128_t first = load(source + i);
    const v128_t second = load(source + i + 16);
    // Narrowing saturates instead of truncating: without the mask, a lane of 0x1234 would become
    // 255 rather than 0x34. Masked lanes are 0 to 255 and pass unchanged, the eight from first
    // ahead of the eight from second.
    const v128_t lows =
        wasm_u8x16_narrow_i16x8(wasm_v128_and(first, low_byte), wasm_v128_and(second, low_byte));
    // The unsigned shift leaves each symbol's high byte as a value of 0 to 255, so no mask is
    // needed before narrowing.
    const v128_t highs =
        wasm_u8x16_narrow_i16x8(wasm_u16x8_shr(first, 8), wasm_u16x8_shr(second, 8));
    // Lane i of n0 to n3 now holds the four nibbles of symbol i, lowest first: 0x1234 gives 4, 3,
    // 2 and 1.
    const v128_t n0 = wasm_v128_and(lows, nibble);
    const v128_t n1 = wasm_u8x16_shr(lows, 4);
    const v128_t n2 = wasm_v128_and(highs, nibble);
    const v128_t n3 = wasm_u8x16_shr(highs, 4);
    // The four partial products of a symbol XOR to its whole product, the low byte here and the
    // high byte in product_highs.
    const v128_t product_lows = wasm_v128_xor(
        wasm_v128_xor(wasm_i8x16_swizzle(low_of_0, n0), wasm_i8x16_swizzle(low_of_1, n1)),
        wasm_v128_xor(wasm_i8x16_swizzle(low_of_2, n2), wasm_i8x16_swizzle(low_of_3, n3)));
    const v128_t product_highs = wasm_v128_xor(
        wasm_v128_xor(wasm_i8x16_swizzle(high_of_0, n0), wasm_i8x16_swizzle(high_of_1, n1)),
        wasm_v128_xor(wasm_i8x16_swizzle(high_of_2, n2), wasm_i8x16_swizzle(high_of_3, n3)));
    // Shuffle indices 0 to 15 pick from product_lows and 16 to 31 from product_highs, so each pair
    // such as 0, 16 writes one symbol, low byte first. This store covers symbols 0 to 7, the next
    // one 8 to 15.
    xor_into(target + i, wasm_i8x16_shuffle(product_lows, product_highs, 0, 16, 1, 17, 2, 18, 3, 19,
                                            4, 20, 5, 21, 6, 22, 7, 23));
    xor_into(target + i + 16, wasm_i8x16_shuffle(product_lows, product_highs, 8, 24, 9, 25, 10, 26,
                                                 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
  }
  // The remainder, under 32 bytes, is done symbol by symbol; 70 bytes leave 6, which is three
  // symbols.
  multiply_accumulate_gf65536_symbols(tables, source + i, target + i, bytes - i);
}

}  // namespace

const RegionKernel& simd128_region_kernel() {
  // A static object, so the returned reference stays valid after the call and every call gives the
  // same kernel.
  static const RegionKernel kernel = {"simd128", multiply_accumulate_gf256_simd128,
                                      multiply_accumulate_gf65536_simd128};
  return kernel;
}
