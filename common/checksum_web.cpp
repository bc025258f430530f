// SHA-256 in the browser page's WebAssembly build, which has no cryptographic library of its
// host: the algorithm of FIPS 180-4 written out. The page itself hashes the parts with the
// browser's Web Crypto, since their data never pass through the module; this one serves the
// module's own runs and its unit tables.
#include <cstring>

#include "checksum.h"

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The count must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
uint32_t rotate_right(uint32_t value, int count) {
  return (value >> count) | (value << (32 - count));
}

}  // namespace

// Between calls of add() block_used stays below 64, since a full block is compressed at once and
// its space reused.
struct Sha256::State {
  uint32_t hash[8];
  uint8_t block[64];
  size_t block_used = 0;
  uint64_t total_bytes = 0;

  State() { std::memcpy(hash, kInitialState, sizeof hash); }

  void compress() {
    uint32_t w[64];
    // Bytes are read high byte first whatever the host's order: 0x61 0x62 0x63 0x80 becomes
    // 0x61626380.
    for (int i = 0; i < 16; ++i) {
      w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 |
             uint32_t{block[4 * i + 2]} << 8 | uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 =
          rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 =
          rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3];
    uint32_t e = hash[4], f = hash[5], g = hash[6], h = hash[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
      const uint32_t choice = (e & f) ^ (~e & g);
      const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + w[i];
      const uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
      const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
      const uint32_t t2 = s0 + majority;
      // The variables move down one place per round, and the order matters: each is copied on
      // before it is overwritten, and e needs the old d.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // Adding to the former hash, not replacing it, chains each block to those before it. Sums wrap
    // modulo 2^32, as the algorithm requires.
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
    hash[5] += f;
    hash[6] += g;
    hash[7] += h;
  }

  void add(const uint8_t* bytes, size_t count) {
    total_bytes += count;
    while (count > 0) {
      // Takes what still fits: with 60 bytes held and 10 given, 4 complete the block and the other
      // 6 start the next.
      const size_t taken = count < 64 - block_used ? count : 64 - block_used;
      std::memcpy(block + block_used, bytes, taken);
      block_used += taken;
      bytes += taken;
      count -= taken;
      if (block_used == 64) {
        compress();
        block_used = 0;
      }
    }
  }
};

Sha256::Sha256() : state_(new State) {}

Sha256::~Sha256() = default;

void Sha256::add(const char* bytes, size_t count) {
  state_->add(reinterpret_cast<const uint8_t*>(bytes), count);
}

// Padding goes into the state itself, so an object gives one digest and takes no data afterwards.
bool Sha256::finish(Digest& digest) {
  State& state = *state_;
  // Read before padding, because add() counts the padding bytes too.
  const uint64_t bits = state.total_bytes * 8;
  const uint8_t pad_start = 0x80;
  state.add(&pad_start, 1);
  const uint8_t zero = 0;
  // Leaves 8 bytes for the length. A 3-byte message holds 4 bytes after the marker and gets 52
  // zeros; a 60-byte one holds 61, so 3 zeros complete that block and 56 more go into another.
  while (state.block_used != 56) {
    state.add(&zero, 1);
  }
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) {
    length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  }
  // These 8 bytes fill the block to 64, so add() compresses it and the hash is final before it is
  // read below.
  state.add(length, 8);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) {
      digest[static_cast<size_t>(4 * i + j)] = static_cast<uint8_t>(state.hash[i] >> (24 - 8 * j));
    }
  }
  return true;
}
