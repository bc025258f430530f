// The SHA-256 digest on Windows: the system's Cryptography API: Next Generation (BCrypt).
// bcrypt.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include "host/sha256.h"

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool failed = false;
};

namespace {

bool succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

Sha256::Sha256() : state_(new State) {
  state_->failed =
      !succeeded(
          BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !succeeded(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
  if (state_->hash != nullptr) {
    BCryptDestroyHash(state_->hash);
  }
  if (state_->algorithm != nullptr) {
    BCryptCloseAlgorithmProvider(state_->algorithm, 0);
  }
}

void Sha256::add(const char* bytes, size_t count) {
  // BCryptHashData takes at most 4 GiB - 1 bytes a call.
  const size_t largest_piece = 1u << 30;
  while (!state_->failed && count > 0) {
    const size_t piece = count < largest_piece ? count : largest_piece;
    state_->failed =
        !succeeded(BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes)),
                                  static_cast<ULONG>(piece), 0));
    bytes += piece;
    count -= piece;
  }
}

bool Sha256::finish(Digest& digest) {
  const bool done =
      !state_->failed && succeeded(BCryptFinishHash(state_->hash, digest.data(),
                                                    static_cast<ULONG>(digest.size()), 0));
  state_->failed = true;  // spent
  return done;
}
