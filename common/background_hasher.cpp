/*
 * Hashes filled buffers on a second thread, so that the caller can fill the next one meanwhile. A
 * buffer goes from free_buffer() to the caller, through add() into the queue, and back to the free
 * list once work() has hashed it. One mutex guards the lists and flags, and all waits share one
 * condition variable. Call wait() before finishing a digest that queued pieces still feed.
 */
#include "background_hasher.h"

#include <system_error>

namespace {

// Four buffers let the run read ahead of the thread by three while it hashes one.
constexpr int kBufferCount = 4;

}  // namespace

BackgroundHasher::BackgroundHasher() {
  for (int i = 0; i < kBufferCount; ++i) {
    buffers_.emplace_back(new char[kBufferSize]);
    free_.push_back(buffers_.back().get());
  }
  try {
    thread_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    // No second thread: add() hashes at once.
  }
}

BackgroundHasher::~BackgroundHasher() {
  if (!thread_.joinable()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

char* BackgroundHasher::free_buffer() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Blocks while all buffers are out; one that is never passed to add() stays lost to this list.
  changed_.wait(lock, [this] { return !free_.empty(); });
  char* buffer = free_.back();
  free_.pop_back();
  return buffer;
}

void BackgroundHasher::hash_piece(const Piece& piece) {
  piece.first->add(piece.buffer, piece.count);
  if (piece.second != nullptr) {
    piece.second->add(piece.buffer, piece.count);
  }
}

void BackgroundHasher::add(char* buffer, size_t count, Sha256* first, Sha256* second) {
  const Piece piece{buffer, count, first, second};
  if (!thread_.joinable()) {
    hash_piece(piece);
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(buffer);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.push_back(piece);
  }
  changed_.notify_all();
}

void BackgroundHasher::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue is not enough: the last piece leaves it before being hashed, and hashing_
  // covers that gap.
  changed_.wait(lock, [this] { return queued_.empty() && !hashing_; });
}

void BackgroundHasher::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) {
      return;  // stopping, and nothing left
    }
    const Piece piece = queued_.front();
    queued_.pop_front();
    hashing_ = true;
    // Hashing runs unlocked, so the caller can take and queue buffers meanwhile.
    lock.unlock();
    hash_piece(piece);
    lock.lock();
    hashing_ = false;
    free_.push_back(piece.buffer);
    changed_.notify_all();
  }
}
