#include "host/background_hasher.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/platform.h"

namespace {

// The run reads ahead of the threads by these buffers while they hash.
constexpr int kBufferCount = 6;
// Two threads: a piece given with two digests (a part's and the whole file's) is hashed into
// both at once, so neither digest waits for the other.
constexpr int kThreadCount = 2;

// Some bytes of a buffer to be added to one digest.
struct Job {
  int buffer;  // index in Queue::buffers_
  size_t from;
  size_t count;
  Sha256* sha;
};

}  // namespace

struct BackgroundHasher::Queue {
  void work();
  int index_of(const char* buffer) const;
  // The first queued job that may start now: none of the same digest is running or queued
  // before it, since each digest takes its bytes in the order they were given. -1 if none.
  int runnable_job() const;
  void job_done(int buffer);

  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<int> jobs_left_;  // per buffer: its jobs queued or running
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char*> free_;
  std::deque<Job> queued_;
  std::vector<Sha256*> running_;  // the digests that a thread is adding to
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // empty when none could be started
};

BackgroundHasher::BackgroundHasher() : queue_(new Queue) {
  Queue& q = *queue_;
  for (int i = 0; i < kBufferCount; ++i) {
    q.buffers_.emplace_back(new char[kBufferSize]);
    q.free_.push_back(q.buffers_.back().get());
  }
  q.jobs_left_.assign(kBufferCount, 0);
  // The threads start with the signals from outside held back, and keep them so: they go to
  // the run's thread, whose handler removes an unfinished file before the process ends.
  platform::hold_signals_from_outside(true);
  for (int i = 0; i < kThreadCount; ++i) {
    try {
      Queue* queue = queue_.get();
      q.threads_.emplace_back([queue] { queue->work(); });
    } catch (const std::system_error&) {
      break;  // fewer threads; with none, add() hashes at once
    }
  }
  platform::hold_signals_from_outside(false);
}

BackgroundHasher::~BackgroundHasher() {
  Queue& q = *queue_;
  {
    std::lock_guard<std::mutex> lock(q.mutex_);
    q.stopping_ = true;
  }
  q.changed_.notify_all();
  for (std::thread& thread : q.threads_) {
    thread.join();
  }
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
  const bool to_also = also != nullptr && also_from < count;
  if (q.threads_.empty()) {
    sha->add(buffer, count);
    if (to_also) {
      also->add(buffer + also_from, count - also_from);
    }
    std::lock_guard<std::mutex> lock(q.mutex_);
    q.free_.push_back(buffer);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(q.mutex_);
    const int index = q.index_of(buffer);
    q.queued_.push_back(Job{index, 0, count, sha});
    q.jobs_left_[index] = 1;
    if (to_also) {
      q.queued_.push_back(Job{index, also_from, count - also_from, also});
      q.jobs_left_[index] = 2;
    }
  }
  q.changed_.notify_all();
}

void BackgroundHasher::wait() {
  Queue& q = *queue_;
  std::unique_lock<std::mutex> lock(q.mutex_);
  q.changed_.wait(lock, [&q] { return q.queued_.empty() && q.running_.empty(); });
}

int BackgroundHasher::Queue::index_of(const char* buffer) const {
  for (size_t i = 0; i < buffers_.size(); ++i) {
    if (buffers_[i].get() == buffer) {
      return static_cast<int>(i);
    }
  }
  return -1;  // not one of ours: a caller's fault that no run makes
}

int BackgroundHasher::Queue::runnable_job() const {
  std::array<Sha256*, kBufferCount * 2> waiting{};
  size_t waiting_count = 0;
  for (size_t i = 0; i < queued_.size(); ++i) {
    Sha256* sha = queued_[i].sha;
    bool blocked = false;
    for (Sha256* other : running_) {
      blocked = blocked || other == sha;
    }
    for (size_t w = 0; w < waiting_count; ++w) {
      blocked = blocked || waiting[w] == sha;
    }
    if (!blocked) {
      return static_cast<int>(i);
    }
    if (waiting_count < waiting.size()) {
      waiting[waiting_count++] = sha;
    }
  }
  return -1;
}

void BackgroundHasher::Queue::job_done(int buffer) {
  if (--jobs_left_[buffer] == 0) {
    free_.push_back(buffers_[buffer].get());
  }
}

void BackgroundHasher::Queue::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    int next = -1;
    changed_.wait(lock, [this, &next] {
      next = runnable_job();
      return next >= 0 || (stopping_ && queued_.empty());
    });
    if (next < 0) {
      return;  // stopping, and nothing left
    }
    const Job job = queued_[next];
    queued_.erase(queued_.begin() + next);
    running_.push_back(job.sha);
    lock.unlock();
    job.sha->add(buffers_[job.buffer].get() + job.from, job.count);
    lock.lock();
    for (size_t i = 0; i < running_.size(); ++i) {
      if (running_[i] == job.sha) {
        running_.erase(running_.begin() + static_cast<long>(i));
        break;
      }
    }
    job_done(job.buffer);
    changed_.notify_all();
  }
}
