#include "run/transfer.h"

#include <new>

#include "run/console.h"

std::unique_ptr<char[]> allocate_transfer_buffer(platform::ConsoleStream progress) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferBufferSize]);
  if (!buffer) {
    print_err("Fatal error, unable to allocate memory block of %ld bytes\n",
              static_cast<long>(kTransferBufferSize));
    return nullptr;
  }
  print_progress(progress, "Using buffer size of %ld bytes.\n",
                 static_cast<long>(kTransferBufferSize));
  return buffer;
}

TransferResult transfer(platform::File& source, platform::File& target, int64_t count,
                        char* buffer) {
  TransferResult result;
  result.moved = source.copy_to(target, count);
  for (int64_t remaining = count - result.moved; remaining > 0; remaining -= kTransferBufferSize) {
    const int64_t chunk = remaining < kTransferBufferSize ? remaining : kTransferBufferSize;
    const int64_t got = source.read(buffer, chunk);
    if (got < 0) {
      result.read_failed = true;
      return result;
    }
    const int64_t stored = got > 0 ? target.write(buffer, got) : 0;
    result.moved += stored;
    // A chunk counts as moved only when what was written equals what was read. The last chunk
    // of a part is shorter than the buffer, so the bytes stored are compared with the bytes
    // read, never with a full buffer, which would not see a short last write.
    if (stored < got || got < chunk) {
      result.fell_short = true;
      return result;
    }
  }
  return result;
}
