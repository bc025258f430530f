/*
 * Checks the kernels that multiply a run of bytes by a coefficient and XOR the product into a
 * target. The portable kernel is compared with gf_multiply symbol by symbol, and the host's other
 * kernels are then compared with the portable one, so their correctness rests on that first test.
 * The later tests go through the active kernel, a choice shared by the whole process: a test that
 * changes it has to put the last kernel of the list back.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "erasure/galois_field.h"
#include "erasure/region_kernel.h"
#include "erasure_shards.h"

namespace {

// A source and a target range placed `shift` bytes past a 64-byte boundary of their buffers,
// so that vector loads meet every misalignment.
struct Range {
  size_t bytes;
  size_t source_shift;
  size_t target_shift;
};

// Around every vector width and loop step, and random ones.
std::vector<Range> ranges_to_try() {
  std::vector<Range> ranges;
  for (size_t bytes : {0,  1,  2,  3,  14, 15,  16,  17,  30,  31,  32,  33,  34,   63,  64,
                       65, 66, 95, 96, 97, 127, 128, 129, 255, 256, 257, 258, 1000, 4103}) {
    // Each length runs once without shifts and twice with unequal ones, so that source and target
    // are also misaligned relative to each other.
    ranges.push_back({bytes, 0, 0});
    ranges.push_back({bytes, 1, 3});
    ranges.push_back({bytes, 31, 17});
  }
  std::mt19937 random(8);
  for (int i = 0; i < 300; ++i) {
    ranges.push_back({random() % 5000, random() % 64, random() % 64});
  }
  return ranges;
}

// 0 must leave the target as it is and 1 must add the source unchanged. In GF(2^16), 0x100 and
// 0x8000 have a zero low byte, and 0x1234 has two different bytes, so swapped halves would show.
std::vector<uint16_t> coefficients_to_try(Field field) {
  if (field == Field::gf256) {
    return {0, 1, 2, 0x8E, 0x53, 0xFF};
  }
  return {0, 1, 2, 0x100, 0x8000, 0x1234, 0xFFFF};
}

struct Buffers {
  Shard source;
  Shard target;
};

Buffers random_buffers(const Range& range, uint32_t seed) {
  // Shifts go up to 63, so 64 spare bytes keep the shifted range inside the buffer and leave at
  // least one byte behind it to reveal a write past the end.
  std::vector<Shard> two = random_shards(2, range.bytes + 64, seed);
  return {two[0], two[1]};
}

// Calls the kernel directly, so in GF(2^16) the range must already have passed through
// whole_symbols. The source is only read; the target is updated in place.
void run_kernel(const RegionKernel& kernel, Field field, uint16_t c, const Range& range,
                Buffers& buffers) {
  const uint8_t* source = buffers.source.data() + range.source_shift;
  uint8_t* target = buffers.target.data() + range.target_shift;
  if (field == Field::gf256) {
    kernel.gf256(gf256_tables_for(static_cast<uint8_t>(c)), source, target, range.bytes);
  } else {
    kernel.gf65536(gf65536_tables_for(c), source, target, range.bytes);
  }
}

// Whole symbols for the kernels: an even count of bytes in GF(2^16).
Range whole_symbols(Field field, Range range) {
  if (field == Field::gf65536) {
    // Clearing the lowest bit rounds down: 4103 becomes 4102, and 1 becomes an empty range.
    range.bytes &= ~static_cast<size_t>(1);
  }
  return range;
}

const Field kFields[] = {Field::gf256, Field::gf65536};

TEST(RegionKernel, PortableKernelAddsTheProductOfEverySymbol) {
  for (Field field : kFields) {
    for (uint16_t c : coefficients_to_try(field)) {
      // The seed restarts for each coefficient, so all of them meet the same contents and a
      // failure can be repeated.
      uint32_t seed = 0;
      for (const Range& any : ranges_to_try()) {
        const Range range = whole_symbols(field, any);
        Buffers buffers = random_buffers(range, ++seed);
        const Buffers before = buffers;
        run_kernel(portable_region_kernel(), field, c, range, buffers);
        // Every byte outside the range is as it was; inside, the sum by the definition.
        Shard expected = before.target;
        const size_t width = static_cast<size_t>(symbol_bytes(field));
        for (size_t i = 0; i < range.bytes; i += width) {
          const uint8_t* source = &before.source[range.source_shift + i];
          uint8_t* sum = &expected[range.target_shift + i];
          const uint16_t product =
              gf_multiply(field, c, width == 1 ? source[0] : source[0] | source[1] << 8);
          sum[0] ^= static_cast<uint8_t>(product & 0xFF);
          if (width == 2) {
            sum[1] ^= static_cast<uint8_t>(product >> 8);
          }
        }
        ASSERT_EQ(buffers.target, expected) << "c " << c << ", " << range.bytes << " bytes";
        ASSERT_EQ(buffers.source, before.source);
      }
    }
  }
}

TEST(RegionKernel, EveryKernelOfThisHostGivesThePortableBytes) {
  const RegionKernelList list = available_region_kernels();
  ASSERT_GE(list.count, 1);
  EXPECT_STREQ(list.kernels[0]->name, "portable");
  // Kernel 0 is the portable one, the reference here, so the loop starts at 1 and does nothing on
  // a host that has no other.
  for (int k = 1; k < list.count; ++k) {
    const RegionKernel& kernel = *list.kernels[k];
    for (Field field : kFields) {
      for (uint16_t c : coefficients_to_try(field)) {
        uint32_t seed = 100;
        for (const Range& any : ranges_to_try()) {
          const Range range = whole_symbols(field, any);
          Buffers by_kernel = random_buffers(range, ++seed);
          // The copy is taken before either kernel runs, because both must add to the same
          // starting target.
          Buffers by_portable = by_kernel;
          run_kernel(kernel, field, c, range, by_kernel);
          run_kernel(portable_region_kernel(), field, c, range, by_portable);
          ASSERT_EQ(by_kernel.target, by_portable.target)
              << kernel.name << ", " << (field == Field::gf256 ? "GF(2^8)" : "GF(2^16)") << ", c "
              << c << ", " << range.bytes << " bytes, shifts " << range.source_shift << " and "
              << range.target_shift;
          ASSERT_EQ(by_kernel.source, by_portable.source) << kernel.name;
        }
      }
    }
  }
}

// In GF(2^16) a range may start or end inside a symbol: its bytes count as the symbol with the
// other byte zero. Every kernel, from each offset parity and length parity.
TEST(RegionKernel, RangeInsideAShardMultipliesItsBytesInPlace) {
  const size_t shard_bytes = 600;
  const RegionKernelList list = available_region_kernels();
  for (int k = 0; k < list.count; ++k) {
    // multiply_accumulate takes no kernel argument, so the kernel under test is made the active
    // one first.
    ASSERT_TRUE(use_region_kernel(list.kernels[k]->name));
    for (Field field : kFields) {
      for (uint16_t c : coefficients_to_try(field)) {
        for (size_t offset : {0, 1, 2, 3, 97, 298}) {
          // The largest pair, 298 + 301 = 599, stays inside the 600 bytes. Offset 97 with 2 bytes
          // covers the high byte of symbol 48 and the low byte of symbol 49, two half symbols and
          // no whole one.
          for (size_t bytes : {0, 1, 2, 3, 64, 65, 66, 299, 301}) {
            const Shard source = random_shards(1, bytes, static_cast<uint32_t>(offset + bytes))[0];
            Shard shard = random_shards(1, shard_bytes, 5)[0];
            const Shard before = shard;
            multiply_accumulate(field, c, source.data(), bytes, shard.data(), offset);
            // By the definition: the source bytes in a shard of zeros, multiplied symbol by
            // symbol, added to the shard.
            Shard placed(shard_bytes, 0);
            std::copy(source.begin(), source.end(), placed.begin() + offset);
            Shard expected = before;
            for (size_t i = 0; i < shard_bytes / static_cast<size_t>(symbol_bytes(field)); ++i) {
              set_symbol(field, expected, i,
                         gf_add(symbol_at(field, before, i),
                                gf_multiply(field, c, symbol_at(field, placed, i))));
            }
            ASSERT_EQ(shard, expected) << list.kernels[k]->name << ", c " << c << ", offset "
                                       << offset << ", " << bytes << " bytes";
          }
        }
      }
    }
  }
  // Puts back the last kernel of the list, which the next test expects to find active.
  ASSERT_TRUE(use_region_kernel(list.kernels[list.count - 1]->name));
}

TEST(RegionKernel, ChoosingAKernelByName) {
  const RegionKernelList list = available_region_kernels();
  // Held as a std::string so that the comparisons below look at the characters and not at
  // pointers.
  const std::string fastest = list.kernels[list.count - 1]->name;
  EXPECT_EQ(active_region_kernel().name, fastest);
  // An unknown name returns false and must leave the earlier choice in force.
  EXPECT_FALSE(use_region_kernel("no such kernel"));
  EXPECT_EQ(active_region_kernel().name, fastest);
  EXPECT_TRUE(use_region_kernel("portable"));
  EXPECT_EQ(&active_region_kernel(), &portable_region_kernel());
  EXPECT_TRUE(use_region_kernel(fastest.c_str()));
  EXPECT_EQ(active_region_kernel().name, fastest);
}

}  // namespace
