// The region kernel, every one this host runs, against the field's product symbol by symbol:
// any field, coefficient, offset in the shard and length. The source and the shard are heap
// blocks of their exact sizes, so that AddressSanitizer sees a read or a write past either.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "erasure/galois_field.h"
#include "erasure/region_kernel.h"
#include "fuzz_support.h"

namespace {

uint16_t symbol_at(Field field, const std::vector<uint8_t>& shard, size_t i) {
  if (field == Field::gf256) {
    return shard[i];
  }
  return static_cast<uint16_t>(shard[2 * i] | shard[2 * i + 1] << 8);
}

void add_to_symbol(Field field, std::vector<uint8_t>& shard, size_t i, uint16_t value) {
  if (field == Field::gf256) {
    shard[i] ^= static_cast<uint8_t>(value);
    return;
  }
  shard[2 * i] ^= static_cast<uint8_t>(value & 0xFF);
  shard[2 * i + 1] ^= static_cast<uint8_t>(value >> 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader input(data, size);
  const Field field = input.take_byte() % 2 == 0 ? Field::gf256 : Field::gf65536;
  const auto c = static_cast<uint16_t>(input.take_int16());
  const size_t offset = input.take_byte();
  const uint8_t filler = input.take_byte();
  const ExactBytes source(input.rest());
  const size_t bytes = source.view().size();

  // The shard: just long enough for the range, rounded up to whole symbols.
  const size_t width = static_cast<size_t>(symbol_bytes(field));
  const size_t shard_bytes = (offset + bytes + width - 1) / width * width;
  std::vector<uint8_t> before(shard_bytes);
  for (size_t i = 0; i < shard_bytes; ++i) {
    before[i] = static_cast<uint8_t>(filler + i * 37);
  }
  // By the definition: the source in a shard of zeros, each symbol multiplied and added.
  std::vector<uint8_t> placed(shard_bytes, 0);
  for (size_t i = 0; i < bytes; ++i) {
    placed[offset + i] = static_cast<uint8_t>(source.view()[i]);
  }
  const uint16_t coefficient = field == Field::gf256 ? c & 0xFF : c;
  std::vector<uint8_t> expected = before;
  for (size_t i = 0; i < shard_bytes / width; ++i) {
    add_to_symbol(field, expected, i, gf_multiply(field, coefficient, symbol_at(field, placed, i)));
  }

  const RegionKernelList list = available_region_kernels();
  for (int k = 0; k < list.count; ++k) {
    FUZZ_CHECK(use_region_kernel(list.kernels[k]->name));
    std::vector<uint8_t> shard = before;
    multiply_accumulate(field, coefficient, reinterpret_cast<const uint8_t*>(source.view().data()),
                        bytes, shard.data(), offset);
    FUZZ_CHECK(shard == expected);
  }
  return 0;
}
