#include "hashing_copy.h"

#include <utility>

#include "run/hashed_transfer.h"

TransferResult HashingCopy::copy_part(platform::File& part, int64_t header_length,
                                      int64_t part_size, platform::File* output) {
  if (last_part_) {
    finish_last_part();
  }
  last_part_.reset(new Sha256);
  TransferResult result;
  if (!part.seek(0)) {
    result.read_failed = true;
    return result;
  }
  part.advise_sequential_read();
  return hashed_transfer(part, output, part_size, header_length,
                         {hasher_.get(), last_part_.get(), &rebuilt_});
}

bool HashingCopy::finish_last_part() {
  hasher_->wait();
  Digest digest{};
  const bool computed = last_part_->finish(digest);
  computed_ = computed_ && computed;
  digests_.push_back(digest);
  last_part_.reset();
  return computed;
}

bool HashingCopy::last_part_digest(Digest& digest) {
  if (!last_part_ || !finish_last_part()) {
    return false;
  }
  digest = digests_.back();
  return true;
}

bool HashingCopy::finish(std::vector<Digest>& parts, Digest& rebuilt) {
  if (last_part_) {
    finish_last_part();
  }
  hasher_->wait();
  const bool computed = rebuilt_.finish(rebuilt) && computed_;
  parts = std::move(digests_);
  digests_.clear();
  return computed;
}
