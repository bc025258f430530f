// Encoding and rebuilding, end to end: a set of data shards made from the input, its recovery
// shards encoded from chunks cut where the input says (at odd places too), a loss chosen by the
// input, then the rebuild plan streamed in chunks. Every loss of no more shards than there are
// recovery shards must give the lost shards back; a larger one must be refused with the
// shortfall. Small sets, and sets past 256 shards (GF(2^16)).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "erasure/erasure_code.h"
#include "erasure/rebuild_plan.h"
#include "fuzz_support.h"

namespace {

using Shard = std::vector<uint8_t>;

// Chunk lengths from a small generator seeded by the input.
class Cuts {
 public:
  explicit Cuts(uint8_t seed) : state_(seed * 2654435761u + 1) {}
  size_t next(size_t most) {
    state_ = state_ * 1103515245u + 12345u;
    return 1 + (state_ >> 16) % most;
  }

 private:
  uint32_t state_;
};

std::vector<uint8_t*> pointers_to(std::vector<Shard>& shards) {
  std::vector<uint8_t*> pointers;
  for (Shard& shard : shards) {
    pointers.push_back(shard.data());
  }
  return pointers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader input(data, size);
  const uint8_t shape = input.take_byte();
  const int k = (shape & 0x80) ? 250 + shape % 20 : 1 + shape % 12;
  const int m = 1 + input.take_byte() % 4;
  const size_t shard_bytes = 2 * (1 + input.take_byte() % 40);
  const int lost_count = input.take_byte() % (m + 2);
  std::vector<int> lost_data;
  for (int i = 0; i < lost_count; ++i) {
    lost_data.push_back(static_cast<uint16_t>(input.take_int16()) % k);
  }
  const unsigned usable_bits = input.take_byte() & ((1u << m) - 1);
  Cuts cuts(input.take_byte());
  const std::string_view contents = input.rest();

  const ErasureCodeResult made = make_erasure_code(k, m, shard_bytes);
  FUZZ_CHECK(made.refusal == ErasureCodeRefusal::none);
  const ErasureCode& code = made.code;
  std::vector<Shard> shards(static_cast<size_t>(k), Shard(shard_bytes));
  // The input's bytes over and over, each time shifted, so that short inputs fill large sets.
  size_t next = 0;
  for (Shard& shard : shards) {
    for (uint8_t& byte : shard) {
      if (!contents.empty()) {
        byte = static_cast<uint8_t>(contents[next % contents.size()] + next / contents.size());
      }
      ++next;
    }
  }

  std::vector<Shard> recovery(static_cast<size_t>(m), Shard(shard_bytes, 0));
  std::vector<uint8_t*> recovery_pointers = pointers_to(recovery);
  for (int j = 0; j < k; ++j) {
    for (size_t offset = 0; offset < shard_bytes;) {
      const size_t bytes = std::min(shard_bytes - offset, cuts.next(2 * shard_bytes));
      FUZZ_CHECK(add_to_recovery(code, j, shards[static_cast<size_t>(j)].data() + offset, bytes,
                                 offset, recovery_pointers.data()) == ChunkCheck::ok);
      offset += bytes;
    }
  }

  std::vector<int> usable_recovery;
  std::vector<int> lost_recovery;
  for (int r = 0; r < m; ++r) {
    ((usable_bits >> r) & 1 ? usable_recovery : lost_recovery).push_back(r);
  }
  const RebuildPlanResult planned = plan_rebuild(code, lost_data, usable_recovery, lost_recovery);
  std::vector<bool> seen(static_cast<size_t>(k), false);
  bool repeated = false;
  for (int j : lost_data) {
    repeated = repeated || seen[static_cast<size_t>(j)];
    seen[static_cast<size_t>(j)] = true;
  }
  if (repeated) {
    FUZZ_CHECK(planned.refusal == RebuildRefusal::repeated_shard);
    return 0;
  }
  if (usable_recovery.size() < lost_data.size()) {
    FUZZ_CHECK(planned.refusal == RebuildRefusal::too_few_recovery_shards);
    FUZZ_CHECK(planned.recovery_shards_short ==
               static_cast<int>(lost_data.size() - usable_recovery.size()));
    return 0;
  }
  FUZZ_CHECK(planned.refusal == RebuildRefusal::none);
  const RebuildPlan& plan = planned.plan;

  std::vector<Shard> outputs(plan.outputs.size(), Shard(shard_bytes, 0));
  std::vector<uint8_t*> output_pointers = pointers_to(outputs);
  for (size_t s = 0; s < plan.sources.size(); ++s) {
    const ShardId id = plan.sources[s];
    const Shard& source = id.kind == ShardKind::data ? shards[static_cast<size_t>(id.index)]
                                                     : recovery[static_cast<size_t>(id.index)];
    for (size_t offset = 0; offset < shard_bytes;) {
      const size_t bytes = std::min(shard_bytes - offset, cuts.next(2 * shard_bytes));
      FUZZ_CHECK(add_to_rebuilt(code, plan, s, source.data() + offset, bytes, offset,
                                output_pointers.data()) == ChunkCheck::ok);
      offset += bytes;
    }
  }
  for (size_t o = 0; o < plan.outputs.size(); ++o) {
    const ShardId id = plan.outputs[o];
    const Shard& lost = id.kind == ShardKind::data ? shards[static_cast<size_t>(id.index)]
                                                   : recovery[static_cast<size_t>(id.index)];
    FUZZ_CHECK(outputs[o] == lost);
  }
  return 0;
}
