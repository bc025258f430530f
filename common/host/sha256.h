// SHA-256 checksums of file data. The digest comes from the host's cryptographic library (one
// implementation per host, chosen by the build).
#pragma once

#include <cstddef>
#include <memory>

#include "format/checksum_line.h"

// The SHA-256 digest of a stream of bytes, fed piece by piece.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds the next bytes of the stream.
  void add(const char* bytes, size_t count);
  // The digest of every byte added. False when the library failed at any step (it could not
  // start, or refused a piece): the digest is then not to be used. The object is spent after.
  bool finish(Digest& digest);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
