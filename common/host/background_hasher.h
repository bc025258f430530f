// Threads that compute checksums of bytes that the run has read, so that hashing uses the
// host's other processors while the run reads, copies or hashes on its own. Two digests fed from
// one buffer (a part's and the whole file's) are computed at once, each on its own thread; each
// digest takes its bytes in the order they were given. Every system call stays on the run's
// thread: these only compute. Where no thread can be started, the bytes are hashed at once, on
// the run's thread, and so they are on a host without threads.
#pragma once

#include <cstddef>
#include <memory>

#include "host/sha256.h"

class BackgroundHasher {
 public:
  // Size of each buffer that the run fills and hands over.
  static constexpr size_t kBufferSize = 131072;

  BackgroundHasher();
  // Hashes what is still queued, then ends the thread.
  ~BackgroundHasher();
  BackgroundHasher(const BackgroundHasher&) = delete;
  BackgroundHasher& operator=(const BackgroundHasher&) = delete;

  // A buffer of kBufferSize bytes to fill, waiting while every buffer is queued.
  char* free_buffer();
  // Queues the first `count` bytes of `buffer` (from free_buffer) to be added to `sha` and, when
  // `also` is given, those from `also_from` on to `also` too (a part's digest covers its header,
  // the rebuilt file's only the data). Nothing else may use `sha` or `also` until wait() has
  // returned.
  void add(char* buffer, size_t count, Sha256* sha, Sha256* also = nullptr, size_t also_from = 0);
  // Waits until every queued piece has been added.
  void wait();

 private:
  // The queue of pieces and the thread, or, where the host has no threads (the browser page's
  // WebAssembly build), the pieces hashed at once: one implementation per kind of host.
  struct Queue;
  std::unique_ptr<Queue> queue_;
};
