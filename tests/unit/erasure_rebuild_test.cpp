#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "erasure/erasure_code.h"
#include "erasure/rebuild_plan.h"
#include "erasure_shards.h"

namespace {

struct Loss {
  std::vector<int> lost_data;
  std::vector<int> usable_recovery;  // the others are lost, and rebuilt
};

std::string describe(const Loss& loss) {
  std::string text = "lost data {";
  for (int j : loss.lost_data) {
    text += " " + std::to_string(j);
  }
  text += " }, usable recovery {";
  for (int r : loss.usable_recovery) {
    text += " " + std::to_string(r);
  }
  return text + " }";
}

// A set of k data shards (the last one short, padded with zeros) and its m recovery shards.
struct Set {
  ErasureCode code;
  std::vector<Shard> data;
  std::vector<Shard> recovery;
};

Set make_set(int k, int m, size_t shard_bytes, uint32_t seed) {
  Set set;
  set.code = make_erasure_code(k, m, shard_bytes).code;
  set.data = random_shards(k, shard_bytes, seed);
  std::fill(set.data.back().begin() + static_cast<std::ptrdiff_t>(shard_bytes / 3),
            set.data.back().end(), 0);
  set.recovery = recovery_in_one_call_each(set.code, set.data);
  return set;
}

const Shard& shard_of(const Set& set, ShardId id) {
  return id.kind == ShardKind::data ? set.data[static_cast<size_t>(id.index)]
                                    : set.recovery[static_cast<size_t>(id.index)];
}

// Rebuilds what `loss` takes (lost data shards, and the recovery shards not usable) by streaming
// every source of the plan in chunks cut at random points, the sources in a random order, and
// checks every rebuilt shard against the one lost.
void expect_rebuilt(const Set& set, const Loss& loss, uint32_t seed) {
  std::vector<int> lost_recovery;
  for (int r = 0; r < set.code.recovery_count; ++r) {
    if (std::find(loss.usable_recovery.begin(), loss.usable_recovery.end(), r) ==
        loss.usable_recovery.end()) {
      lost_recovery.push_back(r);
    }
  }
  const RebuildPlanResult result =
      plan_rebuild(set.code, loss.lost_data, loss.usable_recovery, lost_recovery);
  ASSERT_EQ(result.refusal, RebuildRefusal::none) << describe(loss);
  const RebuildPlan& plan = result.plan;
  ASSERT_EQ(plan.outputs.size(), loss.lost_data.size() + lost_recovery.size());
  ASSERT_EQ(plan.sources.size(), static_cast<size_t>(set.code.data_count));

  std::vector<Shard> outputs(plan.outputs.size(), Shard(set.code.shard_bytes, 0));
  std::vector<uint8_t*> targets = pointers_to(outputs);
  std::mt19937 random(seed);
  std::vector<size_t> order(plan.sources.size());
  for (size_t s = 0; s < order.size(); ++s) {
    order[s] = s;
  }
  std::shuffle(order.begin(), order.end(), random);
  for (size_t s : order) {
    const Shard& source = shard_of(set, plan.sources[s]);
    for (size_t offset = 0; offset < source.size();) {
      const size_t bytes = std::min<size_t>(source.size() - offset, 1 + random() % 23);
      ASSERT_EQ(
          add_to_rebuilt(set.code, plan, s, source.data() + offset, bytes, offset, targets.data()),
          ChunkCheck::ok);
      offset += bytes;
    }
  }
  for (size_t o = 0; o < plan.outputs.size(); ++o) {
    ASSERT_EQ(outputs[o], shard_of(set, plan.outputs[o]))
        << describe(loss) << ": output " << o << " ("
        << (plan.outputs[o].kind == ShardKind::data ? "data " : "recovery ")
        << plan.outputs[o].index << ")";
  }
}

// Every loss of up to m shards of k + m, data and recovery, for k up to 8 and m up to 4; and
// with it every choice of the recovery shards used (the usable set taken exactly), so that
// every square submatrix of the recovery rows is inverted: the Cauchy matrix, scaled, keeps
// them all invertible.
TEST(RebuildPlan, EveryLossOfUpToMShardsOfSmallSetsIsRebuilt) {
  int patterns = 0;
  for (int k = 1; k <= 8; ++k) {
    for (int m = 1; m <= 4; ++m) {
      const Set set = make_set(k, m, 41, static_cast<uint32_t>(k * 10 + m));
      for (unsigned lost = 0; lost < (1u << k); ++lost) {
        const std::vector<int> lost_data = members_of(lost, k);
        if (static_cast<int>(lost_data.size()) > m) {
          continue;
        }
        for (unsigned usable = 0; usable < (1u << m); ++usable) {
          const std::vector<int> usable_recovery = members_of(usable, m);
          if (usable_recovery.size() < lost_data.size()) {
            continue;
          }
          SCOPED_TRACE(std::to_string(k) + "+" + std::to_string(m));
          expect_rebuilt(set, {lost_data, usable_recovery}, lost * 16 + usable);
          ++patterns;
        }
      }
    }
  }
  EXPECT_EQ(patterns, 3402);
}

// GF(2^16): sets past 256 shards, with losses at both ends, spread, and random; and the largest
// code, whose last recovery row is the field's last point.
TEST(RebuildPlan, SetsPast256ShardsAreRebuilt) {
  const Set set = make_set(300, 3, 10, 300);
  ASSERT_EQ(set.code.field, Field::gf65536);
  std::vector<Loss> losses = {
      {{0, 1, 2}, {0, 1, 2}},
      {{297, 298, 299}, {2, 1, 0}},
      {{0, 150, 299}, {1, 2, 0}},
      {{255, 256}, {1, 2}},
      {{}, {}},
      {{7}, {2}},
  };
  std::mt19937 random(3);
  for (int i = 0; i < 40; ++i) {
    std::vector<int> recovery = {0, 1, 2};
    std::shuffle(recovery.begin(), recovery.end(), random);
    recovery.resize(random() % 4);
    std::vector<int> data;
    while (data.size() < recovery.size()) {
      const int j = static_cast<int>(random() % 300);
      if (std::find(data.begin(), data.end(), j) == data.end()) {
        data.push_back(j);
      }
    }
    losses.push_back({data, recovery});
  }
  for (const Loss& loss : losses) {
    expect_rebuilt(set, loss, 1);
  }

  const Set largest = make_set(65532, 4, 2, 65532);
  expect_rebuilt(largest, {{0, 65531, 40000}, {3, 2, 1}}, 2);
  expect_rebuilt(largest, {{65530}, {3}}, 3);
}

TEST(RebuildPlan, RefusesImpossibleRequests) {
  const ErasureCode code = make_erasure_code(6, 3, 8).code;
  struct Refused {
    std::vector<int> lost_data;
    std::vector<int> usable_recovery;
    std::vector<int> recovery_to_rebuild;
    RebuildRefusal refusal;
    int short_by;
  };
  using R = RebuildRefusal;
  const Refused cases[] = {
      {{0, 1}, {2}, {}, R::too_few_recovery_shards, 1},
      {{0, 1, 2, 3}, {0, 1, 2}, {}, R::too_few_recovery_shards, 1},
      {{0, 1, 2}, {}, {0, 1, 2}, R::too_few_recovery_shards, 3},
      {{6}, {0}, {}, R::bad_shard_index, 0},
      {{-1}, {0}, {}, R::bad_shard_index, 0},
      {{0}, {3}, {}, R::bad_shard_index, 0},
      {{0}, {0}, {5}, R::bad_shard_index, 0},
      {{2, 2}, {0, 1}, {}, R::repeated_shard, 0},
      {{2}, {1, 1}, {}, R::repeated_shard, 0},
      {{2}, {1}, {0, 0}, R::repeated_shard, 0},
  };
  for (const Refused& c : cases) {
    const Loss loss{c.lost_data, c.usable_recovery};
    const RebuildPlanResult result =
        plan_rebuild(code, c.lost_data, c.usable_recovery, c.recovery_to_rebuild);
    EXPECT_EQ(result.refusal, c.refusal) << describe(loss);
    EXPECT_EQ(result.recovery_shards_short, c.short_by) << describe(loss);
  }
}

TEST(AddToRebuilt, RefusesChunksOutsideThePlan) {
  const ErasureCode code = make_erasure_code(3, 2, 10).code;
  const RebuildPlan plan = plan_rebuild(code, {1}, {0, 1}).plan;
  Shard output(10, 0);
  uint8_t* outputs[] = {output.data()};
  const Shard bytes(11, 7);
  EXPECT_EQ(add_to_rebuilt(code, plan, 3, bytes.data(), 1, 0, outputs),
            ChunkCheck::bad_shard_index);
  EXPECT_EQ(add_to_rebuilt(code, plan, 0, bytes.data(), 11, 0, outputs),
            ChunkCheck::past_shard_end);
  EXPECT_EQ(add_to_rebuilt(code, plan, 2, bytes.data(), 2, 9, outputs), ChunkCheck::past_shard_end);
  EXPECT_EQ(output, Shard(10, 0));
}

}  // namespace
