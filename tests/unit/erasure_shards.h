// Shards for the tests of the recovery code: random contents, the recovery shards by their
// definition (symbol by symbol), and the pointer arrays the code's calls take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "erasure/erasure_code.h"
#include "erasure/galois_field.h"

using Shard = std::vector<uint8_t>;

inline std::vector<Shard> random_shards(int count, size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Shard> shards(static_cast<size_t>(count), Shard(bytes));
  for (Shard& shard : shards) {
    for (uint8_t& byte : shard) {
      byte = static_cast<uint8_t>(random());
    }
  }
  return shards;
}

inline std::vector<uint8_t*> pointers_to(std::vector<Shard>& shards) {
  std::vector<uint8_t*> pointers;
  for (Shard& shard : shards) {
    pointers.push_back(shard.data());
  }
  return pointers;
}

// The members of a set of shard indices given as bits (bit i: index i), in order.
inline std::vector<int> members_of(unsigned set, int count) {
  std::vector<int> members;
  for (int i = 0; i < count; ++i) {
    if ((set >> i) & 1) {
      members.push_back(i);
    }
  }
  return members;
}

// Symbol i of a shard, low byte first in GF(2^16).
inline uint16_t symbol_at(Field field, const Shard& shard, size_t i) {
  if (field == Field::gf256) {
    return shard[i];
  }
  return static_cast<uint16_t>(shard[2 * i] | shard[2 * i + 1] << 8);
}

inline void set_symbol(Field field, Shard& shard, size_t i, uint16_t value) {
  if (field == Field::gf256) {
    shard[i] = static_cast<uint8_t>(value);
    return;
  }
  shard[2 * i] = static_cast<uint8_t>(value & 0xFF);
  shard[2 * i + 1] = static_cast<uint8_t>(value >> 8);
}

// R_r = sum over j of C[r][j] * D_j, symbol by symbol with the field's scalar product.
inline std::vector<Shard> recovery_by_definition(const ErasureCode& code,
                                                 const std::vector<Shard>& data) {
  std::vector<Shard> recovery(static_cast<size_t>(code.recovery_count), Shard(code.shard_bytes, 0));
  const size_t symbols = code.shard_bytes / static_cast<size_t>(symbol_bytes(code.field));
  for (int r = 0; r < code.recovery_count; ++r) {
    for (size_t i = 0; i < symbols; ++i) {
      uint16_t sum = 0;
      for (int j = 0; j < code.data_count; ++j) {
        sum ^= gf_multiply(code.field, recovery_coefficient(code, r, j),
                           symbol_at(code.field, data[static_cast<size_t>(j)], i));
      }
      set_symbol(code.field, recovery[static_cast<size_t>(r)], i, sum);
    }
  }
  return recovery;
}

// The recovery shards from add_to_recovery, each data shard given whole in one call.
inline std::vector<Shard> recovery_in_one_call_each(const ErasureCode& code,
                                                    const std::vector<Shard>& data) {
  std::vector<Shard> recovery(static_cast<size_t>(code.recovery_count), Shard(code.shard_bytes, 0));
  std::vector<uint8_t*> targets = pointers_to(recovery);
  for (int j = 0; j < code.data_count; ++j) {
    add_to_recovery(code, j, data[static_cast<size_t>(j)].data(), code.shard_bytes, 0,
                    targets.data());
  }
  return recovery;
}
