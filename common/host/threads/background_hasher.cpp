#include "host/background_hasher.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/platform.h"

namespace {

// Four buffers let the run read ahead of the thread by three while it hashes one.
constexpr int kBufferCount = 4;

struct Piece {
  char* buffer;
  size_t count;
  Sha256* sha;
  Sha256* also;
  size_t also_from;
};

void hash_piece(const Piece& piece) {
  piece.sha->add(piece.buffer, piece.count);
  if (piece.also != nullptr && piece.also_from < piece.count) {
    piece.also->add(piece.buffer + piece.also_from, piece.count - piece.also_from);
  }
}

}  // namespace

struct BackgroundHasher::Queue {
  void work();

  std::vector<std::unique_ptr<char[]>> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char*> free_;
  std::deque<Piece> queued_;
  bool hashing_ = false;  // the thread holds a piece
  bool stopping_ = false;
  std::thread thread_;  // not joinable when none could be started
};

BackgroundHasher::BackgroundHasher() : queue_(new Queue) {
  for (int i = 0; i < kBufferCount; ++i) {
    queue_->buffers_.emplace_back(new char[kBufferSize]);
    queue_->free_.push_back(queue_->buffers_.back().get());
  }
  // The thread starts with the signals from outside held back, and keeps them so: they go to
  // the run's thread, whose handler removes an unfinished file before the process ends.
  platform::hold_signals_from_outside(true);
  try {
    Queue* queue = queue_.get();
    queue_->thread_ = std::thread([queue] { queue->work(); });
  } catch (const std::system_error&) {
    // No second thread: add() hashes at once.
  }
  platform::hold_signals_from_outside(false);
}

BackgroundHasher::~BackgroundHasher() {
  Queue& q = *queue_;
  if (!q.thread_.joinable()) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(q.mutex_);
    q.stopping_ = true;
  }
  q.changed_.notify_all();
  q.thread_.join();
}

char* BackgroundHasher::free_buffer() {
  Queue& q = *queue_;
  std::unique_lock<std::mutex> lock(q.mutex_);
  q.changed_.wait(lock, [&q] { return !q.free_.empty(); });
  char* buffer = q.free_.back();
  q.free_.pop_back();
  return buffer;
}

void BackgroundHasher::add(char* buffer, size_t count, Sha256* sha, Sha256* also,
                           size_t also_from) {
  Queue& q = *queue_;
  const Piece piece{buffer, count, sha, also, also_from};
  if (!q.thread_.joinable()) {
    hash_piece(piece);
    std::lock_guard<std::mutex> lock(q.mutex_);
    q.free_.push_back(buffer);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(q.mutex_);
    q.queued_.push_back(piece);
  }
  q.changed_.notify_all();
}

void BackgroundHasher::wait() {
  Queue& q = *queue_;
  std::unique_lock<std::mutex> lock(q.mutex_);
  q.changed_.wait(lock, [&q] { return q.queued_.empty() && !q.hashing_; });
}

void BackgroundHasher::Queue::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) {
      return;  // stopping, and nothing left
    }
    const Piece piece = queued_.front();
    queued_.pop_front();
    hashing_ = true;
    lock.unlock();
    hash_piece(piece);
    lock.lock();
    hashing_ = false;
    free_.push_back(piece.buffer);
    changed_.notify_all();
  }
}
