/*
 * Checks the erasure code from the choice of field, through the coefficients, to the recovery
 * bytes. The tests get an ErasureCode from make_erasure_code; those on bytes then feed data shards
 * to add_to_recovery and compare the sums with a plain XOR, with the symbol-by-symbol definition
 * or with the result of whole-shard calls. Recovery buffers are running sums: they must start as
 * zeros, and each data byte must be added once, because adding it again would cancel it.
 */
#include "erasure/erasure_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "erasure_shards.h"

namespace {

// For a refused code only the refusal is compared, so the gf256 in those rows is a filler.
struct CodeCase {
  int data_count;
  int recovery_count;
  size_t shard_bytes;
  ErasureCodeRefusal refusal;
  Field field;  // when accepted
};

TEST(MakeErasureCode, ChoosesTheFieldByShardCountAndRefusesImpossibleCodes) {
  using R = ErasureCodeRefusal;
  // The limits are on the sum of both counts: 252 + 4 = 256 shards still fit GF(2^8), 253 + 4 =
  // 257 need GF(2^16), and 65533 + 4 = 65537 fit neither. Symbols of GF(2^16) take two bytes, so
  // 33555 bytes are refused there but accepted for 252 + 4. The INT_MAX rows have a sum that does
  // not fit in an int. A shard length of zero is accepted.
  const CodeCase cases[] = {
      {1, 1, 0, R::none, Field::gf256},
      {1, 1, 7, R::none, Field::gf256},
      {252, 4, 33555, R::none, Field::gf256},
      {255, 1, 1, R::none, Field::gf256},
      {253, 4, 33554, R::none, Field::gf65536},
      {253, 4, 33555, R::odd_shard_length, Field::gf256},
      {256, 1, 2, R::none, Field::gf65536},
      {32767, 4, 1024, R::none, Field::gf65536},
      {65532, 4, 2, R::none, Field::gf65536},
      {65533, 4, 2, R::too_many_shards, Field::gf256},
      {65536, 1, 2, R::too_many_shards, Field::gf256},
      {INT_MAX, 1, 2, R::too_many_shards, Field::gf256},
      {1, INT_MAX, 2, R::too_many_shards, Field::gf256},
      {0, 1, 2, R::no_data_shards, Field::gf256},
      {-1, 1, 2, R::no_data_shards, Field::gf256},
      {3, 0, 2, R::no_recovery_shards, Field::gf256},
      {3, -2, 2, R::no_recovery_shards, Field::gf256},
  };
  for (const CodeCase& c : cases) {
    const ErasureCodeResult result =
        make_erasure_code(c.data_count, c.recovery_count, c.shard_bytes);
    EXPECT_EQ(result.refusal, c.refusal)
        << c.data_count << "+" << c.recovery_count << ", " << c.shard_bytes << " bytes";
    if (c.refusal == R::none) {
      EXPECT_EQ(result.code.field, c.field) << c.data_count << "+" << c.recovery_count;
      EXPECT_EQ(result.code.data_count, c.data_count);
      EXPECT_EQ(result.code.recovery_count, c.recovery_count);
      EXPECT_EQ(result.code.shard_bytes, c.shard_bytes);
    }
  }
}

// Row 0 is all ones (recovery shard 0 is the XOR of the data), and no coefficient is zero
// (every data shard counts in every recovery shard), in both fields up to their last point.
TEST(RecoveryCoefficient, FirstRowIsOnesAndNoneIsZero) {
  // 252 + 4 and 99 + 157 both use all 256 points of GF(2^8), one with few recovery rows and one
  // with many; 65532 + 4 uses all 65536 points of GF(2^16).
  const int shapes[][2] = {{1, 1}, {8, 4}, {252, 4}, {99, 157}, {300, 3}, {65532, 4}};
  for (const auto& shape : shapes) {
    const ErasureCode code = make_erasure_code(shape[0], shape[1], 2).code;
    for (int j = 0; j < code.data_count; ++j) {
      ASSERT_EQ(recovery_coefficient(code, 0, j), 1) << shape[0] << "+" << shape[1] << " j " << j;
      for (int r = 1; r < code.recovery_count; ++r) {
        ASSERT_NE(recovery_coefficient(code, r, j), 0)
            << shape[0] << "+" << shape[1] << " r " << r << " j " << j;
      }
    }
  }
}

// Values worked out by hand: C[r][j] = (k ^ j) / ((k + r) ^ j). In GF(2^8) the inverse of 2 is
// 0x8E (2 * 0x8E = 0x11C, reduced by 0x11D: 1) and of 3 is 0xF4 (3 * 0xF4 = 0x11C); in
// GF(2^16) the inverse of 2 is 0x8805 (2 * 0x8805 = 0x1100A, reduced by 0x1100B: 1).
TEST(RecoveryCoefficient, KnownValues) {
  struct Known {
    int k, m, r, j;
    uint16_t value;
  };
  // Row 1 of 2+2 at column 0 is (2 ^ 0) / (3 ^ 0) = 2 / 3, and at column 1 it is (2 ^ 1) / (3 ^ 1)
  // = 3 / 2. The last case has 301 shards, which puts the same quotient 1 / 2 in GF(2^16).
  const Known known[] = {
      {1, 2, 1, 0, 0x8E},      // 1 / 2
      {1, 3, 2, 0, 0xF4},      // 1 / 3
      {2, 2, 1, 0, 0xF5},      // 2 / 3 = 2 * 0xF4 = 0x1E8, reduced: 0xF5
      {2, 2, 1, 1, 0x8F},      // 3 / 2 = 3 * 0x8E = 0x192, reduced: 0x8F
      {1, 300, 1, 0, 0x8805},  // 1 / 2
  };
  for (const Known& c : known) {
    const ErasureCode code = make_erasure_code(c.k, c.m, 2).code;
    EXPECT_EQ(recovery_coefficient(code, c.r, c.j), c.value)
        << c.k << "+" << c.m << " C[" << c.r << "][" << c.j << "]";
  }
}

TEST(AddToRecovery, FirstRecoveryShardIsTheXorOfTheData) {
  // 300 data shards bring in GF(2^16). A byte-wise XOR is still the right sum there, since a
  // coefficient of 1 leaves both bytes of a symbol unchanged.
  for (const int k : {1, 5, 300}) {
    const ErasureCode code = make_erasure_code(k, 3, 64).code;
    const std::vector<Shard> data = random_shards(k, 64, 11);
    const std::vector<Shard> recovery = recovery_in_one_call_each(code, data);
    Shard xor_of_data(64, 0);
    for (const Shard& shard : data) {
      for (size_t i = 0; i < shard.size(); ++i) {
        xor_of_data[i] ^= shard[i];
      }
    }
    EXPECT_EQ(recovery[0], xor_of_data) << k << " data shards";
  }
}

TEST(AddToRecovery, EqualsTheDefinitionSymbolBySymbol) {
  // 250 + 6 and 255 + 1 fill GF(2^8) exactly, and 254 + 3 is the first size past it. The 70 bytes
  // are even, as GF(2^16) requires.
  const int shapes[][2] = {{1, 1}, {3, 2}, {8, 4}, {250, 6}, {255, 1}, {254, 3}, {300, 3}};
  for (const auto& shape : shapes) {
    const ErasureCode code = make_erasure_code(shape[0], shape[1], 70).code;
    const std::vector<Shard> data = random_shards(shape[0], 70, 3);
    EXPECT_EQ(recovery_in_one_call_each(code, data), recovery_by_definition(code, data))
        << shape[0] << "+" << shape[1];
  }
}

// The splitter sees each part once, in chunks cut anywhere (a part starts with a header of odd
// length): chunks at odd offsets and of odd lengths give the bytes of whole shards, in both
// fields, whatever the order of the chunks; the last data shard, short, is given without its
// padding.
TEST(AddToRecovery, ChunksCutAnywhereEqualWholeShards) {
  const int shapes[][2] = {{3, 2}, {9, 4}, {300, 3}};
  const size_t shard_bytes = 1030;
  const size_t last_part_bytes = 517;
  for (const auto& shape : shapes) {
    const ErasureCode code = make_erasure_code(shape[0], shape[1], shard_bytes).code;
    std::vector<Shard> data = random_shards(shape[0], shard_bytes, 21);
    // Zeros add nothing to any recovery shard, so the chunked run may stop after 517 bytes and
    // still match whole shards. As 517 is odd, the last chunk ends inside a GF(2^16) symbol.
    std::fill(data.back().begin() + last_part_bytes, data.back().end(), 0);
    const std::vector<Shard> whole = recovery_in_one_call_each(code, data);

    struct Chunk {
      int shard;
      size_t offset;
      size_t bytes;
    };
    std::vector<Chunk> chunks;
    std::mt19937 random(static_cast<uint32_t>(shape[0]));
    for (int j = 0; j < shape[0]; ++j) {
      const size_t end = j == shape[0] - 1 ? last_part_bytes : shard_bytes;
      for (size_t offset = 0; offset < end;) {
        // The length is 1 to 200 bytes, cut to what remains, so the loop advances each time and
        // the chunks cover the shard without gaps or overlaps.
        const size_t bytes = std::min<size_t>(end - offset, 1 + random() % 200);
        chunks.push_back({j, offset, bytes});
        offset += bytes;
      }
    }
    std::shuffle(chunks.begin(), chunks.end(), random);
    std::vector<Shard> recovery(static_cast<size_t>(shape[1]), Shard(shard_bytes, 0));
    std::vector<uint8_t*> targets = pointers_to(recovery);
    for (const Chunk& chunk : chunks) {
      ASSERT_EQ(add_to_recovery(code, chunk.shard,
                                data[static_cast<size_t>(chunk.shard)].data() + chunk.offset,
                                chunk.bytes, chunk.offset, targets.data()),
                ChunkCheck::ok);
    }
    EXPECT_EQ(recovery, whole) << shape[0] << "+" << shape[1];
  }
}

TEST(AddToRecovery, RefusesChunksOutsideTheCodeAndWritesNothing) {
  const ErasureCode code = make_erasure_code(4, 2, 100).code;
  const Shard bytes(101, 0xA5);
  struct Refused {
    int data_index;
    size_t byte_count;
    size_t offset;
    ChunkCheck check;
  };
  // The case with SIZE_MAX bytes at offset 1 has a sum that wraps to 0, so a bounds check that
  // just adds the two would let it through.
  const Refused cases[] = {
      {4, 10, 0, ChunkCheck::bad_shard_index}, {-1, 10, 0, ChunkCheck::bad_shard_index},
      {0, 101, 0, ChunkCheck::past_shard_end}, {0, 1, 100, ChunkCheck::past_shard_end},
      {0, 0, 101, ChunkCheck::past_shard_end}, {3, SIZE_MAX, 1, ChunkCheck::past_shard_end},
  };
  for (const Refused& c : cases) {
    // Fresh zeros for each case, with source bytes of 0xA5, let a stray addition show in the
    // comparison below.
    std::vector<Shard> recovery(2, Shard(100, 0));
    std::vector<uint8_t*> targets = pointers_to(recovery);
    EXPECT_EQ(
        add_to_recovery(code, c.data_index, bytes.data(), c.byte_count, c.offset, targets.data()),
        c.check)
        << c.data_index << ", " << c.byte_count << " bytes at " << c.offset;
    EXPECT_EQ(recovery, std::vector<Shard>(2, Shard(100, 0)));
  }
  std::vector<Shard> recovery(2, Shard(100, 0));
  std::vector<uint8_t*> targets = pointers_to(recovery);
  // The end of the shard is inclusive for empty chunks: one byte at 99 is the last that fits, and
  // zero bytes at 100 are accepted, while zero bytes at 101 are refused above.
  EXPECT_EQ(add_to_recovery(code, 3, bytes.data(), 1, 99, targets.data()), ChunkCheck::ok);
  EXPECT_EQ(add_to_recovery(code, 3, bytes.data(), 0, 100, targets.data()), ChunkCheck::ok);
}

}  // namespace
