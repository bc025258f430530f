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
  // For a set of `part_count` parts.
  explicit HashingCopy(int part_count) : hasher_(new BackgroundHasher) {
    digests_.reserve(static_cast<size_t>(part_count));
  }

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
  // Waits for the hashing of the part copied last and adds its digest to the parts' digests.
  // False when the cryptographic library failed for it.
  bool finish_last_part();

  // The digests of the parts whose hashing is finished, in order; a set of 32767 parts keeps
  // 32 bytes a part, not the state of a checksum.
  std::vector<Digest> digests_;
  bool computed_ = true;               // false once the cryptographic library failed for a part
  std::unique_ptr<Sha256> last_part_;  // the part copied last, until its digest is finished
  Sha256 rebuilt_;
  // Last, so that it is destroyed first: it finishes what it holds of the digests above.
  std::unique_ptr<BackgroundHasher> hasher_;
};
