// The kernels of region_kernel.h, each defined in a file of its own that the build compiles
// only where the processor family has its instructions; the host's kernel list (one
// kernel_list_*.cpp, chosen by the build) names those the processor runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "erasure/region_kernel.h"

const RegionKernel& ssse3_region_kernel();
const RegionKernel& avx2_region_kernel();
const RegionKernel& neon_region_kernel();
const RegionKernel& simd128_region_kernel();

// The byte-at-a-time loops over the nibble tables, for the vector kernels' last bytes that fill
// no whole vector (and for the portable kernel's short ranges).
void multiply_accumulate_gf256_bytes(const Gf256Tables& tables, const uint8_t* source,
                                     uint8_t* target, size_t bytes);
void multiply_accumulate_gf65536_symbols(const Gf65536Tables& tables, const uint8_t* source,
                                         uint8_t* target, size_t bytes);
