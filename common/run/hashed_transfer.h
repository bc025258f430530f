// How a run moves file data that it also hashes: through the buffers of the hashing thread, so
// that the bytes hashed are the very bytes written, and the file is read once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/background_hasher.h"
#include "host/platform.h"
#include "host/sha256.h"
#include "run/transfer.h"

// What is given every byte a hashed transfer reads, in order, besides the checksums (the
// splitter's recovery files).
class ReadBytesObserver {
 public:
  virtual void bytes_read(const char* bytes, size_t count) = 0;

 protected:
  ~ReadBytesObserver() = default;
};

// The checksums a hashed transfer feeds: every byte read, and the bytes written; and, when
// set, the observer of every byte read.
struct TransferChecksums {
  BackgroundHasher* hasher;
  Sha256* bytes_read;
  Sha256* bytes_written;
  ReadBytesObserver* observer = nullptr;
};

// Reads `count` bytes from the source's position into the hashing thread's buffers, writes all
// but the first `skip` of them to `target` at its position (nothing when `target` is null, for
// a report: the bytes that would be written are hashed all the same), and hands each buffer to
// the thread for both checksums. Stops at the first read that fails or chunk that falls short.
TransferResult hashed_transfer(platform::File& source, platform::File* target, int64_t count,
                               int64_t skip, const TransferChecksums& checksums);
