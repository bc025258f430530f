// How a run moves file data that it also hashes: through the buffers of the hashing thread, so
// that the bytes hashed are the very bytes written, and the file is read once.
#pragma once

#include <cstdint>

#include "host/background_hasher.h"
#include "host/platform.h"
#include "host/sha256.h"
#include "run/transfer.h"

// The checksums a hashed transfer feeds: every byte read, and the bytes written.
struct TransferChecksums {
  BackgroundHasher* hasher;
  Sha256* bytes_read;
  Sha256* bytes_written;
};

// Reads `count` bytes from the source's position into the hashing thread's buffers, writes all
// but the first `skip` of them to `target` at its position (nothing when `target` is null, for
// a report: the bytes that would be written are hashed all the same), and hands each buffer to
// the thread for both checksums. Stops at the first read that fails or chunk that falls short.
TransferResult hashed_transfer(platform::File& source, platform::File* target, int64_t count,
                               int64_t skip, const TransferChecksums& checksums);
