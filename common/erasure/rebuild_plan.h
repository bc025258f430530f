// Rebuilding lost shards: which shards to read and the coefficient of each, worked out once
// (a Gauss-Jordan inversion of the recovery rows on the lost columns, folded together with the
// data shards that remain), then applied chunk by chunk with the same region kernel as the
// encoding. Each output is a sum of the sources, each multiplied by its coefficient:
//
//     output_o = sum over s of coefficients[o][s] * source_s
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "erasure/erasure_code.h"

enum class ShardKind { data, recovery };

struct ShardId {
  ShardKind kind = ShardKind::data;
  int index = 0;

  bool operator==(const ShardId& other) const { return kind == other.kind && index == other.index; }
};

struct RebuildPlan {
  Field field = Field::gf256;
  // The shards to read: every data shard not lost, in order, then the first e usable
  // recovery shards (e: the number of lost data shards).
  std::vector<ShardId> sources;
  // The shards rebuilt: the lost data shards, then the recovery shards asked for, in the order
  // given.
  std::vector<ShardId> outputs;
  // outputs.size() rows of sources.size() coefficients.
  std::vector<uint16_t> coefficients;

  uint16_t coefficient(size_t output, size_t source) const {
    return coefficients[output * sources.size() + source];
  }
};

enum class RebuildRefusal {
  none,
  bad_shard_index,          // an index that names no shard of the code
  repeated_shard,           // a shard given twice in one list
  too_few_recovery_shards,  // fewer usable recovery shards than lost data shards
  singular_matrix,          // cannot happen for a Cauchy code; refused rather than wrong
};

struct RebuildPlanResult {
  RebuildRefusal refusal = RebuildRefusal::none;
  RebuildPlan plan;
  int recovery_shards_short = 0;  // how many more usable ones it takes (too_few_recovery_shards)
};

// The plan that rebuilds the data shards `lost_data` and the recovery shards
// `recovery_to_rebuild` from the data shards not lost and the recovery shards `usable_recovery`.
RebuildPlanResult plan_rebuild(const ErasureCode& code, const std::vector<int>& lost_data,
                               const std::vector<int>& usable_recovery,
                               const std::vector<int>& recovery_to_rebuild = {});

// Adds `byte_count` bytes of the plan's source `source_position` (an index into plan.sources),
// which stand at `offset_in_shard` of that shard, to the outputs (buffers of the shard length,
// all zero before the first chunk, in the order of plan.outputs). The chunks of every source,
// each given once in any order and cut anywhere, leave the outputs complete. A rebuilt data
// shard holds the zero padding of a short part after its end.
ChunkCheck add_to_rebuilt(const ErasureCode& code, const RebuildPlan& plan, size_t source_position,
                          const uint8_t* bytes, size_t byte_count, size_t offset_in_shard,
                          uint8_t* const* outputs);
