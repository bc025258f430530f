// The recovery code against an independent implementation: Intel's ISA-L (Debian's
// libisal-dev, BSD-3), built only where it is installed. Its GF(2^8) has our polynomial (0x11D);
// given our coefficient rows, its encoder must give our recovery shards byte for byte, and what
// it encodes, our rebuild plans must invert for every loss pattern of small sets.
#include <gtest/gtest.h>
#include <isa-l/erasure_code.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "erasure/erasure_code.h"
#include "erasure/galois_field.h"
#include "erasure/rebuild_plan.h"
#include "erasure_shards.h"

namespace {

// ISA-L's encoder: outputs = rows (rows x inputs.size(), row-major) times the inputs.
std::vector<Shard> isal_encode(std::vector<uint8_t> rows, std::vector<Shard> inputs,
                               size_t output_count, size_t bytes) {
  const int k = static_cast<int>(inputs.size());
  const int m = static_cast<int>(output_count);
  std::vector<uint8_t> tables(32 * rows.size());
  ec_init_tables(k, m, rows.data(), tables.data());
  std::vector<Shard> outputs(output_count, Shard(bytes, 0));
  std::vector<uint8_t*> input_pointers = pointers_to(inputs);
  std::vector<uint8_t*> output_pointers = pointers_to(outputs);
  ec_encode_data(static_cast<int>(bytes), k, m, tables.data(), input_pointers.data(),
                 output_pointers.data());
  return outputs;
}

std::vector<uint8_t> our_rows(const ErasureCode& code) {
  std::vector<uint8_t> rows;
  for (int r = 0; r < code.recovery_count; ++r) {
    for (int j = 0; j < code.data_count; ++j) {
      rows.push_back(static_cast<uint8_t>(recovery_coefficient(code, r, j)));
    }
  }
  return rows;
}

TEST(IsalOracle, SameFieldProductsAndInverses) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(gf_multiply(Field::gf256, static_cast<uint16_t>(a), static_cast<uint16_t>(b)),
                gf_mul(static_cast<unsigned char>(a), static_cast<unsigned char>(b)))
          << a << " * " << b;
    }
    ASSERT_EQ(gf_inverse(Field::gf256, static_cast<uint16_t>(a)),
              gf_inv(static_cast<unsigned char>(a)))
        << a;
  }
}

// Random stripes, of lengths around ISA-L's vector widths and not, for codes up to the last
// shard count of GF(2^8).
TEST(IsalOracle, OurEncodingEqualsIsalWithOurRows) {
  const int shapes[][2] = {{1, 1}, {2, 1}, {4, 2}, {8, 4}, {10, 4}, {99, 4}, {200, 56}, {252, 4}};
  uint32_t seed = 29;
  for (const auto& shape : shapes) {
    for (size_t bytes : {1, 15, 16, 31, 32, 33, 64, 1000, 65536 + 7}) {
      const ErasureCode code = make_erasure_code(shape[0], shape[1], bytes).code;
      ASSERT_EQ(code.field, Field::gf256);
      const std::vector<Shard> data = random_shards(shape[0], bytes, ++seed);
      std::vector<Shard> ours(static_cast<size_t>(shape[1]), Shard(bytes, 0));
      std::vector<uint8_t*> targets = pointers_to(ours);
      for (int j = 0; j < shape[0]; ++j) {
        ASSERT_EQ(
            add_to_recovery(code, j, data[static_cast<size_t>(j)].data(), bytes, 0, targets.data()),
            ChunkCheck::ok);
      }
      ASSERT_EQ(ours, isal_encode(our_rows(code), data, static_cast<size_t>(shape[1]), bytes))
          << shape[0] << "+" << shape[1] << ", " << bytes << " bytes";
    }
  }
}

// Every loss pattern of up to m shards (data and recovery) of sets that ISA-L encoded: our plan
// rebuilds them, and ISA-L's encoder given the plan's rows rebuilds the same bytes.
TEST(IsalOracle, OurPlansInvertEveryLossOfWhatIsalEncodes) {
  const size_t bytes = 100;
  for (int k = 1; k <= 6; ++k) {
    for (int m = 1; m <= 4; ++m) {
      const ErasureCode code = make_erasure_code(k, m, bytes).code;
      const std::vector<Shard> data = random_shards(k, bytes, static_cast<uint32_t>(k * 10 + m));
      const std::vector<Shard> recovery =
          isal_encode(our_rows(code), data, static_cast<size_t>(m), bytes);
      for (unsigned lost = 0; lost < (1u << k); ++lost) {
        for (unsigned usable = 0; usable < (1u << m); ++usable) {
          const std::vector<int> lost_data = members_of(lost, k);
          const std::vector<int> usable_recovery = members_of(usable, m);
          const std::vector<int> lost_recovery = members_of(~usable & ((1u << m) - 1), m);
          if (usable_recovery.size() < lost_data.size()) {
            continue;
          }
          const std::string pattern = std::to_string(k) + "+" + std::to_string(m) + ", lost data " +
                                      std::to_string(lost) + ", usable recovery " +
                                      std::to_string(usable);
          const RebuildPlanResult result =
              plan_rebuild(code, lost_data, usable_recovery, lost_recovery);
          ASSERT_EQ(result.refusal, RebuildRefusal::none) << pattern;
          const RebuildPlan& plan = result.plan;
          std::vector<Shard> sources;
          for (const ShardId& id : plan.sources) {
            sources.push_back(id.kind == ShardKind::data ? data[static_cast<size_t>(id.index)]
                                                         : recovery[static_cast<size_t>(id.index)]);
          }
          std::vector<Shard> expected;
          for (const ShardId& id : plan.outputs) {
            expected.push_back(id.kind == ShardKind::data
                                   ? data[static_cast<size_t>(id.index)]
                                   : recovery[static_cast<size_t>(id.index)]);
          }
          std::vector<Shard> ours(plan.outputs.size(), Shard(bytes, 0));
          std::vector<uint8_t*> targets = pointers_to(ours);
          for (size_t s = 0; s < sources.size(); ++s) {
            ASSERT_EQ(add_to_rebuilt(code, plan, s, sources[s].data(), bytes, 0, targets.data()),
                      ChunkCheck::ok);
          }
          ASSERT_EQ(ours, expected) << pattern;
          if (plan.outputs.empty()) {
            continue;
          }
          const std::vector<uint8_t> rows(plan.coefficients.begin(), plan.coefficients.end());
          ASSERT_EQ(isal_encode(rows, sources, plan.outputs.size(), bytes), expected) << pattern;
        }
      }
    }
  }
}

}  // namespace
