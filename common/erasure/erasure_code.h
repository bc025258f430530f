// Recovery shards for a part set: a systematic Reed-Solomon code over whole part files.
//
// The code. A set of k data shards D_0 .. D_(k-1) (the part files as stored, headers included,
// in part order, each padded with zero bytes to the shard length L, the length of the longest)
// gets m recovery shards R_0 .. R_(m-1), each L bytes, computed symbol by symbol:
//
//     R_r[i] = sum over j of C[r][j] * D_j[i]
//
// The field. GF(2^8) when k + m <= 256: a symbol is a byte, and products are reduced by the
// polynomial x^8 + x^4 + x^3 + x^2 + 1 (0x11D). GF(2^16) when 256 < k + m <= 65536: a symbol is
// two bytes, the low byte first (symbol i of a shard is byte 2i + 256 * byte 2i+1, on every
// host), products are reduced by x^16 + x^12 + x^3 + x + 1 (0x1100B), and L must be even. In
// both, an element is a polynomial over GF(2) written as the bits of a number, addition and
// subtraction are XOR, and the element 2 (x) generates every nonzero element.
//
// The matrix. With the field elements x_r = k + r (r = 0 .. m-1) and y_j = j (j = 0 .. k-1),
// all distinct because k + m fits in the field, the Cauchy matrix 1 / (x_r + y_j) has each
// column j multiplied by x_0 + y_j, the inverse of its row-0 element, which makes row 0 all
// ones:
//
//     C[r][j] = (k XOR j) / ((k + r) XOR j)        (XOR of the integers, division in the field)
//
// So R_0 is the XOR of the data shards, and a padding byte, being zero, adds nothing.
//
// The guarantee. Every square submatrix of a Cauchy matrix is invertible, and multiplying a
// column (or a row) by a nonzero constant multiplies a square submatrix's determinant by that
// constant or leaves it, so C keeps the property. Hence the data shards lost, any e of them
// with e <= m, are rebuilt from the k - e that remain and any e of the recovery shards: the e x e
// submatrix of C on those recovery rows and lost columns is invertible (rebuild_plan.h). Any m
// lost shards of the k + m, data or recovery, are rebuilt; a recovery shard lost is computed
// again from the data.
//
// Everything here is pure: no input or output, no message; refusals are returned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "erasure/galois_field.h"

struct ErasureCode {
  int data_count = 0;      // k
  int recovery_count = 0;  // m
  Field field = Field::gf256;
  size_t shard_bytes = 0;  // L
};

enum class ErasureCodeRefusal {
  none,
  no_data_shards,      // k < 1
  no_recovery_shards,  // m < 1
  too_many_shards,     // k + m > 65536: no field here has that many distinct points
  odd_shard_length,    // GF(2^16) symbols are two bytes
};

struct ErasureCodeResult {
  ErasureCodeRefusal refusal = ErasureCodeRefusal::none;
  ErasureCode code;
};

// The code for k data shards and m recovery shards of `shard_bytes` bytes.
ErasureCodeResult make_erasure_code(int data_count, int recovery_count, size_t shard_bytes);

// C[r][j]; 0 for indices out of range.
uint16_t recovery_coefficient(const ErasureCode& code, int recovery_index, int data_index);

enum class ChunkCheck {
  ok,
  bad_shard_index,  // no shard (or no source of the plan) of that index
  past_shard_end,   // offset + bytes is beyond the shard length
};

ChunkCheck check_chunk(const ErasureCode& code, size_t bytes, size_t offset_in_shard);

// Adds `bytes` bytes of data shard `data_index`, which stand at `offset_in_shard` of it, to the
// m recovery shards (buffers of the shard length, all zero before the first chunk). The chunks
// of every data shard, given once each in any order and cut anywhere (in GF(2^16) a cut may
// fall inside a symbol), leave the recovery shards complete; the padding of a short data shard
// need not be given. Nothing is written when the chunk is refused.
ChunkCheck add_to_recovery(const ErasureCode& code, int data_index, const uint8_t* bytes,
                           size_t byte_count, size_t offset_in_shard,
                           uint8_t* const* recovery_shards);
