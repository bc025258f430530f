// SHA-256 in the browser page's WebAssembly build. The module has no cryptographic library, and
// a checksum is never computed by code of our own: the page hashes the parts with the browser's
// Web Crypto (their data never pass through the module) and hands the digests to the joiner's
// check of the list. So here the library is absent: every digest fails as a failed library
// would, and a run that asked for one would refuse, never pass a part unchecked.
#include "host/sha256.h"

struct Sha256::State {};

Sha256::Sha256() : state_(new State) {}

Sha256::~Sha256() = default;

void Sha256::add(const char*, size_t) {}

bool Sha256::finish(Digest&) {
  return false;
}
