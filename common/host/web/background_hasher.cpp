// The hasher where the host has no threads (the browser page's WebAssembly build): every piece
// is hashed at once, on the run's thread, in the one buffer it hands out.
#include "host/background_hasher.h"

struct BackgroundHasher::Queue {
  std::unique_ptr<char[]> buffer{new char[kBufferSize]};
};

BackgroundHasher::BackgroundHasher() : queue_(new Queue) {}

BackgroundHasher::~BackgroundHasher() = default;

char* BackgroundHasher::free_buffer() {
  return queue_->buffer.get();
}

void BackgroundHasher::add(char* buffer, size_t count, Sha256* sha, Sha256* also,
                           size_t also_from) {
  sha->add(buffer, count);
  if (also != nullptr && also_from < count) {
    also->add(buffer + also_from, count - also_from);
  }
}

void BackgroundHasher::wait() {}
