// The one operation that moves recovery data: target ^= c * source over a range of bytes
// (multiply-accumulate), in either field. Encoding and rebuilding are nothing but this, once per
// coefficient and buffer.
//
// Several kernels compute it: a portable one that runs on every host, and vector kernels
// (SSSE3 and AVX2 on x86-64, chosen at run time; NEON on 64-bit ARM and WebAssembly SIMD128,
// chosen when the build targets them). All give the same bytes; the fastest the host can run
// is used unless another is chosen with use_region_kernel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "erasure/galois_field.h"

// target[i] ^= c * source[i] for `bytes` bytes that stand at byte `offset` of a shard, where
// `shard` is the shard's first byte (the bytes written are shard[offset...]). In GF(2^16) the
// symbols are pairs of bytes counted from the shard's first byte, low byte first; a range that
// starts or ends inside a symbol multiplies that symbol's byte it holds, and the product's
// other byte falls on the neighbouring shard byte (which must exist: shards of GF(2^16) have
// an even length). Source and target do not overlap.
void multiply_accumulate(Field field, uint16_t c, const uint8_t* source, size_t bytes,
                         uint8_t* shard, size_t offset);

// The products of one coefficient c with every nibble, as the kernels look them up.
struct Gf256Tables {
  uint8_t low[16];   // c * n
  uint8_t high[16];  // c * (n << 4)
};
struct Gf65536Tables {
  // [p][b][n]: byte b (0 low, 1 high) of c * (n << 4p), p the nibble's place in the symbol.
  uint8_t product[4][2][16];
};
Gf256Tables gf256_tables_for(uint8_t c);
Gf65536Tables gf65536_tables_for(uint16_t c);

// One way of computing target ^= c * source over whole symbols (in GF(2^16) `bytes` is even and
// source[0] is a symbol's low byte). Any length and alignment.
struct RegionKernel {
  const char* name;
  void (*gf256)(const Gf256Tables& tables, const uint8_t* source, uint8_t* target, size_t bytes);
  void (*gf65536)(const Gf65536Tables& tables, const uint8_t* source, uint8_t* target,
                  size_t bytes);
};

struct RegionKernelList {
  static constexpr int kMost = 4;
  const RegionKernel* kernels[kMost] = {};
  int count = 0;  // the portable kernel first, the fastest last

  void add(const RegionKernel& kernel) { kernels[count++] = &kernel; }
};

// The kernels that this build holds and this processor runs.
RegionKernelList available_region_kernels();
const RegionKernel& portable_region_kernel();
// The kernel that multiply_accumulate uses.
const RegionKernel& active_region_kernel();
// Makes multiply_accumulate use the kernel of this name (from available_region_kernels);
// false, and no change, when there is none.
bool use_region_kernel(const char* name);
