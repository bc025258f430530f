/*
 * Sets up a recovery code and folds data chunks into its recovery shards. make_erasure_code checks
 * the counts and the length and picks the field; the ErasureCode it returns is passed to the other
 * functions, which keep no state. add_to_recovery validates a chunk, then multiplies it by one
 * matrix coefficient for each recovery shard.
 */
#include "erasure/erasure_code.h"

#include "erasure/region_kernel.h"

namespace {

constexpr int kLargestShardCount = 65536;

}  // namespace

ErasureCodeResult make_erasure_code(int data_count, int recovery_count, size_t shard_bytes) {
  ErasureCodeResult result;
  if (data_count < 1) {
    result.refusal = ErasureCodeRefusal::no_data_shards;
    return result;
  }
  if (recovery_count < 1) {
    result.refusal = ErasureCodeRefusal::no_recovery_shards;
    return result;
  }
  // Subtracting avoids the overflow that adding two large counts could cause; 65536 data shards
  // leave 0, so even one recovery shard is refused.
  if (recovery_count > kLargestShardCount - data_count) {
    result.refusal = ErasureCodeRefusal::too_many_shards;
    return result;
  }
  const Field field = data_count + recovery_count <= static_cast<int>(field_size(Field::gf256))
                          ? Field::gf256
                          : Field::gf65536;
  if (shard_bytes % static_cast<size_t>(symbol_bytes(field)) != 0) {
    result.refusal = ErasureCodeRefusal::odd_shard_length;
    return result;
  }
  result.code = ErasureCode{data_count, recovery_count, field, shard_bytes};
  return result;
}

uint16_t recovery_coefficient(const ErasureCode& code, int recovery_index, int data_index) {
  if (recovery_index < 0 || recovery_index >= code.recovery_count || data_index < 0 ||
      data_index >= code.data_count) {
    return 0;
  }
  // With k = 3, r = 1, j = 2 this is (3 XOR 2) / (4 XOR 2) = 1 / 6 in the field. The divisor is
  // never zero, because j is below k and k + r is not.
  const auto x_0 = static_cast<uint16_t>(code.data_count);
  const auto x_r = static_cast<uint16_t>(code.data_count + recovery_index);
  const auto y_j = static_cast<uint16_t>(data_index);
  return gf_divide(code.field, gf_add(x_0, y_j), gf_add(x_r, y_j));
}

ChunkCheck check_chunk(const ErasureCode& code, size_t bytes, size_t offset_in_shard) {
  // The offset is tested first so that the subtraction cannot wrap; an empty chunk at the very end
  // passes.
  if (offset_in_shard > code.shard_bytes || bytes > code.shard_bytes - offset_in_shard) {
    return ChunkCheck::past_shard_end;
  }
  return ChunkCheck::ok;
}

ChunkCheck add_to_recovery(const ErasureCode& code, int data_index, const uint8_t* bytes,
                           size_t byte_count, size_t offset_in_shard,
                           uint8_t* const* recovery_shards) {
  if (data_index < 0 || data_index >= code.data_count) {
    return ChunkCheck::bad_shard_index;
  }
  const ChunkCheck check = check_chunk(code, byte_count, offset_in_shard);
  if (check != ChunkCheck::ok) {
    return check;
  }
  for (int r = 0; r < code.recovery_count; ++r) {
    multiply_accumulate(code.field, recovery_coefficient(code, r, data_index), bytes, byte_count,
                        recovery_shards[r], offset_in_shard);
  }
  return ChunkCheck::ok;
}
