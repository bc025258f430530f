#include "erasure/region_kernel.h"

#include <atomic>
#include <cstring>

namespace {

const RegionKernel& fastest_region_kernel() {
  static const RegionKernel& fastest = []() -> const RegionKernel& {
    const RegionKernelList list = available_region_kernels();
    return *list.kernels[list.count - 1];
  }();
  return fastest;
}

// The kernel chosen with use_region_kernel; null: the fastest.
std::atomic<const RegionKernel*> chosen_kernel{nullptr};

// Below this many bytes, GF(2^16) symbols are multiplied one by one: the kernels' tables take
// 64 products to build.
constexpr size_t kFewSymbolBytes = 32;

// Adds the product of c and one symbol to the symbol at `place` (its low byte), low byte first.
void add_symbol_product(uint16_t c, uint16_t symbol, uint8_t* place) {
  const uint16_t product = gf_multiply(Field::gf65536, c, symbol);
  place[0] ^= static_cast<uint8_t>(product & 0xFF);
  place[1] ^= static_cast<uint8_t>(product >> 8);
}

// GF(2^16) over a range that may start and end inside a symbol. The symbol that holds only the
// range's first byte (its high byte) or only its last byte (its low byte) is multiplied as the
// symbol with its other byte zero: the product of the whole symbol is the sum of the two.
void multiply_accumulate_gf65536(const RegionKernel& kernel, uint16_t c, const uint8_t* source,
                                 size_t bytes, uint8_t* shard, size_t offset) {
  if (offset % 2 == 1) {
    add_symbol_product(c, static_cast<uint16_t>(source[0] << 8), shard + offset - 1);
    ++source;
    ++offset;
    --bytes;
  }
  const size_t whole = bytes & ~static_cast<size_t>(1);
  if (whole >= kFewSymbolBytes) {
    kernel.gf65536(gf65536_tables_for(c), source, shard + offset, whole);
  } else {
    for (size_t i = 0; i < whole; i += 2) {
      add_symbol_product(c, static_cast<uint16_t>(source[i] | source[i + 1] << 8),
                         shard + offset + i);
    }
  }
  if (whole < bytes) {
    add_symbol_product(c, source[whole], shard + offset + whole);
  }
}

}  // namespace

const RegionKernel& active_region_kernel() {
  const RegionKernel* chosen = chosen_kernel.load(std::memory_order_relaxed);
  return chosen != nullptr ? *chosen : fastest_region_kernel();
}

bool use_region_kernel(const char* name) {
  const RegionKernelList list = available_region_kernels();
  for (int i = 0; i < list.count; ++i) {
    if (std::strcmp(list.kernels[i]->name, name) == 0) {
      chosen_kernel.store(list.kernels[i], std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

void multiply_accumulate(Field field, uint16_t c, const uint8_t* source, size_t bytes,
                         uint8_t* shard, size_t offset) {
  if (c == 0 || bytes == 0) {
    return;
  }
  const RegionKernel& kernel = active_region_kernel();
  if (field == Field::gf256) {
    kernel.gf256(gf256_tables_for(static_cast<uint8_t>(c)), source, shard + offset, bytes);
  } else {
    multiply_accumulate_gf65536(kernel, c, source, bytes, shard, offset);
  }
}
