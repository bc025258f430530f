// The joiner's copy of the parts of a set that has a checksum list: each part is read once,
// whole, into the buffers of the hashing thread; its data go from those very buffers to the
// rebuilt file, and the thread hashes the same buffers, the part with its header and the
// rebuilt file's data alone. The digests are thus those of the bytes written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "format/checksum_line.h"
#include "host/background_hasher.h"
#include "host/platform.h"
#include "host/sha256.h"
#include "run/transfer.h"

class HashingCopy {
 public:
  HashingCopy() : hasher_(new BackgroundHasher) {}

  // Reads `part` from its start, `part_size` bytes in all, and writes what follows its header
  // (the first `header_length` bytes) to `output` at its position; with `output` null nothing is
  // written (a report). The part's digest takes the next place among the parts' digests.
  TransferResult copy_part(platform::File& part, int64_t header_length, int64_t part_size,
                           platform::File* output);

  // Waits for the hashing of the part copied last and gives its digest. False when the
  // cryptographic library failed.
  bool last_part_digest(Digest& digest);

  // Waits for the hashing and gives the digests of the parts copied, in order, and of the data
  // of all of them, end to end. False when the cryptographic library failed.
  bool finish(std::vector<Digest>& parts, Digest& rebuilt);

 private:
  struct PartDigest {
    Sha256 sha;
    bool finished = false;
    bool computed = false;
    Digest digest{};
  };
  // The part's digest, finished once the hashing is done.
  static bool finished_digest(PartDigest& part);

  std::vector<std::unique_ptr<PartDigest>> parts_;
  Sha256 rebuilt_;
  // Last, so that it is destroyed first: it finishes what it holds of the digests above.
  std::unique_ptr<BackgroundHasher> hasher_;
};
