/*
 * Moves data in pieces of at most one hasher buffer. Each piece is read into a buffer borrowed
 * from the hasher, written from it, shown to the observer if there is one, and only then handed
 * back with add, since the hasher owns it afterwards. A failed read or a short piece ends the loop
 * early.
 */
#include "run/hashed_transfer.h"

#include <algorithm>

TransferResult hashed_transfer(platform::File& source, platform::File* target, int64_t count,
                               int64_t skip, const TransferChecksums& checksums) {
  constexpr int64_t kPiece = static_cast<int64_t>(BackgroundHasher::kBufferSize);
  TransferResult result;
  for (int64_t offset = 0; offset < count;) {
    const int64_t piece = std::min(count - offset, kPiece);
    char* buffer = checksums.hasher->free_buffer();
    const int64_t got = source.read(buffer, piece);
    if (got < 0) {
      checksums.hasher->add(buffer, 0, checksums.bytes_read);  // gives the buffer back
      result.read_failed = true;
      return result;
    }
    // Only the first pieces can hold skipped bytes (a part's header: a few hundred bytes).
    const int64_t written_from = std::min(got, std::max<int64_t>(skip - offset, 0));
    // With skip 300 and 1000 bytes read at offset 0, 700 are written; at offset 1000, skip -
    // offset is negative, so the whole piece is.
    const int64_t to_write = got - written_from;
    const int64_t stored =
        target == nullptr ? to_write : target->write(buffer + written_from, to_write);
    if (checksums.observer != nullptr) {
      checksums.observer->bytes_read(buffer, static_cast<size_t>(got));
    }
    checksums.hasher->add(buffer, static_cast<size_t>(got), checksums.bytes_read,
                          checksums.bytes_written, static_cast<size_t>(written_from));
    result.moved += stored;
    if (stored < to_write || got < piece) {
      result.fell_short = true;
      return result;
    }
    offset += got;
  }
  return result;
}
