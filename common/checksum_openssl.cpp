// The SHA-256 digest on POSIX hosts: OpenSSL's libcrypto, which uses the processor's SHA
// instructions where it has them.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "checksum.h"

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  bool failed = false;
};

namespace {

// The library starts without reading its configuration file: the digest needs none, and a
// run's files and failures stay its own.
bool start_library() {
  static const bool started = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
  return started;
}

}  // namespace

Sha256::Sha256() : state_(new State) {
  state_->context = start_library() ? EVP_MD_CTX_new() : nullptr;
  state_->failed =
      state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(state_->context);
}

void Sha256::add(const char* bytes, size_t count) {
  if (!state_->failed && count > 0) {
    state_->failed = EVP_DigestUpdate(state_->context, bytes, count) != 1;
  }
}

bool Sha256::finish(Digest& digest) {
  unsigned int length = 0;
  if (state_->failed || EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 ||
      length != kDigestSize) {
    state_->failed = true;
    return false;
  }
  state_->failed = true;  // spent
  return true;
}
