// The SHA-256 digest on POSIX hosts: OpenSSL's libcrypto, which uses the processor's SHA
// instructions where it has them. Its SHA-256 functions themselves, not the EVP interface: EVP
// loads the library's providers, every algorithm with them, which costs a run about a mebibyte
// of memory and, linked statically, the whole library's relocations at every start. These
// functions are deprecated in OpenSSL 3, but kept in every 3.x release.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "host/sha256.h"

#include <openssl/sha.h>

struct Sha256::State {
  SHA256_CTX context;
  bool failed = false;
};

Sha256::Sha256() : state_(new State) {
  state_->failed = SHA256_Init(&state_->context) != 1;
}

Sha256::~Sha256() = default;

void Sha256::add(const char* bytes, size_t count) {
  if (!state_->failed && count > 0) {
    state_->failed = SHA256_Update(&state_->context, bytes, count) != 1;
  }
}

bool Sha256::finish(Digest& digest) {
  const bool done = !state_->failed && SHA256_Final(digest.data(), &state_->context) == 1;
  state_->failed = true;  // spent
  return done;
}
