// How a run moves file data: one buffer of 32768 bytes, allocated once, and one copy routine
// that lets the host copy inside itself first and moves the rest through that buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "host/platform.h"

// Size of the one buffer through which a run moves file data.
inline constexpr int32_t kTransferBufferSize = 32768;

// Allocates the transfer buffer and prints its size as a progress line on `progress`. When the
// memory is refused, prints the fatal message instead and returns null.
std::unique_ptr<char[]> allocate_transfer_buffer(platform::ConsoleStream progress);

struct TransferResult {
  int64_t moved = 0;         // bytes that reached the target
  bool read_failed = false;  // the source could not be read (not an early end of file)
  bool fell_short = false;   // a chunk did not reach the target in full: the write failed, or
                             // the source ended before `count` bytes
  bool complete() const { return !read_failed && !fell_short; }
};

// Moves `count` bytes from the source's position to the target's position. The host's own
// copy goes first; whatever it leaves (at once where it has none, or after a failure it meets
// without a word) goes chunk by chunk through `buffer` (kTransferBufferSize bytes), whose reads
// and writes meet that failure again and report it. Stops at the first chunk that falls short.
TransferResult transfer(platform::File& source, platform::File& target, int64_t count,
                        char* buffer);
