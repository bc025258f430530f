/*
 * Expresses lost shards as sums of surviving ones, then applies those sums to shard bytes as they
 * arrive. plan_rebuild refuses bad lists, fixes the order of sources and outputs, fills the rows
 * of the lost data shards from an inverted matrix, and then builds the recovery rows out of those
 * data rows. The helpers share one RebuildPlan and find their cells by position, so its sources
 * and outputs must be settled before any coefficient is written. Addition in these fields is XOR,
 * which is also subtraction, so no signs appear.
 */
#include "erasure/rebuild_plan.h"

#include <utility>

#include "erasure/region_kernel.h"

namespace {

// A square matrix over the field, row by row.
struct SquareMatrix {
  size_t size = 0;
  std::vector<uint16_t> elements;

  uint16_t& at(size_t row, size_t column) { return elements[row * size + column]; }
};

bool indices_fit(const std::vector<int>& indices, int count) {
  for (int index : indices) {
    if (index < 0 || index >= count) {
      return false;
    }
  }
  return true;
}

// Indices must already lie in 0 to count - 1, because they address `seen` unchecked.
bool has_repeats(const std::vector<int>& indices, int count) {
  std::vector<bool> seen(static_cast<size_t>(count), false);
  for (int index : indices) {
    if (seen[static_cast<size_t>(index)]) {
      return true;
    }
    seen[static_cast<size_t>(index)] = true;
  }
  return false;
}

// Turns `matrix` into its inverse by Gauss-Jordan elimination; false when it is singular.
bool invert(Field field, SquareMatrix& matrix) {
  const size_t n = matrix.size;
  // Starts as the identity and undergoes the same row operations as `matrix`; once `matrix` is
  // reduced to the identity, this holds the inverse.
  SquareMatrix inverse{n, std::vector<uint16_t>(n * n, 0)};
  for (size_t i = 0; i < n; ++i) {
    inverse.at(i, i) = 1;
  }
  for (size_t column = 0; column < n; ++column) {
    // Rows above the diagonal already serve as pivots of earlier columns, so the search starts at
    // `column`. If it finds only zeros, `matrix` is left half reduced and is of no further use.
    size_t pivot = column;
    while (pivot < n && matrix.at(pivot, column) == 0) {
      ++pivot;
    }
    if (pivot == n) {
      return false;
    }
    for (size_t k = 0; k < n; ++k) {
      std::swap(matrix.at(pivot, k), matrix.at(column, k));
      std::swap(inverse.at(pivot, k), inverse.at(column, k));
    }
    // The pivot is nonzero here, so it has an inverse. Scaling it to 1 means that a row's own
    // element in this column is the exact multiple needed to clear it.
    const uint16_t scale = gf_inverse(field, matrix.at(column, column));
    for (size_t k = 0; k < n; ++k) {
      matrix.at(column, k) = gf_multiply(field, matrix.at(column, k), scale);
      inverse.at(column, k) = gf_multiply(field, inverse.at(column, k), scale);
    }
    for (size_t row = 0; row < n; ++row) {
      // Taken as a copy, since the loop below turns this very element to zero while the factor is
      // still needed for later k.
      const uint16_t factor = matrix.at(row, column);
      // The pivot row has factor 1 by now and would cancel itself to zero if it were not skipped.
      if (row == column || factor == 0) {
        continue;
      }
      for (size_t k = 0; k < n; ++k) {
        matrix.at(row, k) ^= gf_multiply(field, factor, matrix.at(column, k));
        inverse.at(row, k) ^= gf_multiply(field, factor, inverse.at(column, k));
      }
    }
  }
  matrix = std::move(inverse);
  return true;
}

RebuildRefusal check_lists(const ErasureCode& code, const std::vector<int>& lost_data,
                           const std::vector<int>& usable_recovery,
                           const std::vector<int>& recovery_to_rebuild) {
  // Ranges are checked before repeats because has_repeats relies on them.
  if (!indices_fit(lost_data, code.data_count) ||
      !indices_fit(usable_recovery, code.recovery_count) ||
      !indices_fit(recovery_to_rebuild, code.recovery_count)) {
    return RebuildRefusal::bad_shard_index;
  }
  if (has_repeats(lost_data, code.data_count) ||
      has_repeats(usable_recovery, code.recovery_count) ||
      has_repeats(recovery_to_rebuild, code.recovery_count)) {
    return RebuildRefusal::repeated_shard;
  }
  return RebuildRefusal::none;
}

// With 5 data shards, 1 and 3 lost, and usable recovery shards 2, 0, 4, the result is data 0, 2,
// 4, then recovery 2, 0; recovery 4 is not read. There must be at least as many usable recovery
// shards as lost data shards.
std::vector<ShardId> sources_for(const ErasureCode& code, const std::vector<int>& lost_data,
                                 const std::vector<int>& usable_recovery) {
  std::vector<bool> lost(static_cast<size_t>(code.data_count), false);
  for (int index : lost_data) {
    lost[static_cast<size_t>(index)] = true;
  }
  std::vector<ShardId> sources;
  for (int j = 0; j < code.data_count; ++j) {
    if (!lost[static_cast<size_t>(j)]) {
      sources.push_back({ShardKind::data, j});
    }
  }
  for (size_t a = 0; a < lost_data.size(); ++a) {
    sources.push_back({ShardKind::recovery, usable_recovery[a]});
  }
  return sources;
}

// The rows of the lost data shards. With S the recovery shards used and E the lost data
// shards, R_S - (the data shards that remain, times their coefficients) = C[S][E] * D_E, so
// D_E = C[S][E]^-1 * (R_S + sum over remaining j of C[S][j] * D_j): the inverse's element
// (b, a) is the coefficient of recovery shard S_a in D_(E_b), and the coefficient of a
// remaining D_j is the sum over a of that element times C[S_a][j].
bool fill_lost_data_rows(const ErasureCode& code, const std::vector<int>& lost_data,
                         RebuildPlan& plan) {
  const size_t lost = lost_data.size();
  const size_t kept = plan.sources.size() - lost;  // the remaining data shards come first
  SquareMatrix matrix{lost, std::vector<uint16_t>(lost * lost)};
  for (size_t a = 0; a < lost; ++a) {
    for (size_t b = 0; b < lost; ++b) {
      // Rows stand for recovery shards and columns for lost data shards; inversion swaps these
      // roles, hence at(b, a) further down.
      matrix.at(a, b) = recovery_coefficient(code, plan.sources[kept + a].index, lost_data[b]);
    }
  }
  if (!invert(code.field, matrix)) {
    return false;
  }
  const size_t width = plan.sources.size();
  for (size_t a = 0; a < lost; ++a) {
    const int recovery_index = plan.sources[kept + a].index;
    for (size_t b = 0; b < lost; ++b) {
      // With 4 data shards and 2 lost, width is 4 and kept is 2, so b = 1, a = 0 lands in cell 1 *
      // 4 + 2 + 0 = 6.
      plan.coefficients[b * width + kept + a] = matrix.at(b, a);
    }
    for (size_t s = 0; s < kept; ++s) {
      const uint16_t c = recovery_coefficient(code, recovery_index, plan.sources[s].index);
      for (size_t b = 0; b < lost; ++b) {
        // Gathers one term per recovery shard a, so these cells must be zero on entry.
        plan.coefficients[b * width + s] ^= gf_multiply(code.field, matrix.at(b, a), c);
      }
    }
  }
  return true;
}

// The row of a recovery shard rebuilt: R_t = sum over all j of C[t][j] * D_j, where a lost D_j
// is replaced by its own row.
void fill_recovery_row(const ErasureCode& code, int recovery_index, size_t output,
                       RebuildPlan& plan) {
  const size_t width = plan.sources.size();
  uint16_t* row = &plan.coefficients[output * width];
  // The cells of recovery sources stay zero here; they get their values only through the lost data
  // rows below.
  for (size_t s = 0; s < width; ++s) {
    if (plan.sources[s].kind == ShardKind::data) {
      row[s] = recovery_coefficient(code, recovery_index, plan.sources[s].index);
    }
  }
  // The lost data rows must be complete by now. If D_1 is lost and its row says p * D_0 + q * R_0,
  // this row gains C[t][1] * p at D_0 and C[t][1] * q at R_0. Recovery outputs are skipped because
  // R_t is defined by data shards alone.
  for (size_t o = 0; o < output; ++o) {
    if (plan.outputs[o].kind != ShardKind::data) {
      continue;
    }
    const uint16_t c = recovery_coefficient(code, recovery_index, plan.outputs[o].index);
    for (size_t s = 0; s < width; ++s) {
      row[s] ^= gf_multiply(code.field, c, plan.coefficient(o, s));
    }
  }
}

}  // namespace

RebuildPlanResult plan_rebuild(const ErasureCode& code, const std::vector<int>& lost_data,
                               const std::vector<int>& usable_recovery,
                               const std::vector<int>& recovery_to_rebuild) {
  RebuildPlanResult result;
  result.refusal = check_lists(code, lost_data, usable_recovery, recovery_to_rebuild);
  if (result.refusal != RebuildRefusal::none) {
    return result;
  }
  // Must come before sources_for, which takes one usable recovery shard per lost data shard
  // without checking. Three lost and one usable gives a shortage of 2.
  if (usable_recovery.size() < lost_data.size()) {
    result.refusal = RebuildRefusal::too_few_recovery_shards;
    result.recovery_shards_short = static_cast<int>(lost_data.size() - usable_recovery.size());
    return result;
  }
  RebuildPlan& plan = result.plan;
  plan.field = code.field;
  plan.sources = sources_for(code, lost_data, usable_recovery);
  for (int index : lost_data) {
    plan.outputs.push_back({ShardKind::data, index});
  }
  for (int index : recovery_to_rebuild) {
    plan.outputs.push_back({ShardKind::recovery, index});
  }
  // The zeros matter, since both fill functions add into cells with XOR.
  plan.coefficients.assign(plan.outputs.size() * plan.sources.size(), 0);
  // When no data shard is lost, the matrix is empty and its inversion succeeds, leaving only
  // recovery rows to fill.
  if (!fill_lost_data_rows(code, lost_data, plan)) {
    result.refusal = RebuildRefusal::singular_matrix;
    // Drops the partly filled plan, so a refusal comes with no coefficients.
    result.plan = RebuildPlan();
    return result;
  }
  for (size_t o = lost_data.size(); o < plan.outputs.size(); ++o) {
    fill_recovery_row(code, plan.outputs[o].index, o, plan);
  }
  return result;
}

// Both checks precede the first write, so a refused chunk leaves the outputs untouched. Chunks are
// added with XOR: the same chunk given twice would cancel itself out.
ChunkCheck add_to_rebuilt(const ErasureCode& code, const RebuildPlan& plan, size_t source_position,
                          const uint8_t* bytes, size_t byte_count, size_t offset_in_shard,
                          uint8_t* const* outputs) {
  if (source_position >= plan.sources.size()) {
    return ChunkCheck::bad_shard_index;
  }
  const ChunkCheck check = check_chunk(code, byte_count, offset_in_shard);
  if (check != ChunkCheck::ok) {
    return check;
  }
  for (size_t o = 0; o < plan.outputs.size(); ++o) {
    multiply_accumulate(code.field, plan.coefficient(o, source_position), bytes, byte_count,
                        outputs[o], offset_in_shard);
  }
  return ChunkCheck::ok;
}
