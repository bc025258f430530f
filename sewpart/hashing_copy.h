// The joiner's copy of the parts of a set that has a checksum list: each part is read once,
// whole, into the buffers of the hashing thread; its data go from those very buffers to the
// rebuilt file, and the thread hashes the same buffers, the part with its header and the
// rebuilt file's data alone. The digests are thus those of the bytes written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "format/checksum_line.h"
#include "host/background_hasher.h"
#include "host/platform.h"
#include "host/sha256.h"
#include "run/transfer.h"

class HashingCopy {
 public:
  // Takes the digest of each part, in order, once its hashing is finished.
  using PartDigestTaker = std::function<void(const Digest&)>;

  // Gives each part's digest to `take_part_digest` as soon as it is finished: no digest of a
  // part is kept here.
  explicit HashingCopy(PartDigestTaker take_part_digest)
      : take_part_digest_(std::move(take_part_digest)), hasher_(new BackgroundHasher) {}

  // Reads `part` from its start, `part_size` bytes in all, and writes what follows its header
  // (the first `header_length` bytes) to `output` at its position; with `output` null nothing is
  // written (a report). The part's digest is given on once it is finished.
  TransferResult copy_part(platform::File& part, int64_t header_length, int64_t part_size,
                           platform::File* output);

  // Waits for the hashing of the part copied last and gives its digest. False when the
  // cryptographic library failed.
  bool last_part_digest(Digest& digest);

  // Waits for the hashing, gives the digest of the part copied last on, and gives the digest of
  // the data of all the parts, end to end. False when the cryptographic library failed.
  bool finish(Digest& rebuilt);

 private:
  // Waits for the hashing of the part copied last and gives its digest on. False when the
  // cryptographic library failed for it.
  bool finish_last_part(Digest& digest);

  PartDigestTaker take_part_digest_;
  bool computed_ = true;               // false once the cryptographic library failed for a part
  std::unique_ptr<Sha256> last_part_;  // the part copied last, until its digest is finished
  Sha256 rebuilt_;
  // Last, so that it is destroyed first: it finishes what it holds of the digests above.
  std::unique_ptr<BackgroundHasher> hasher_;
};
