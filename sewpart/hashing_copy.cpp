/*
 * Feeds each part to the hashing thread as it is copied, while one running digest covers the data
 * of all the parts. A part's digest is finished only when the next copy starts or when it is asked
 * for, so the last one needs a closing call.
 */
#include "hashing_copy.h"

#include <utility>

#include "run/hashed_transfer.h"

TransferResult HashingCopy::copy_part(platform::File& part, int64_t header_length,
                                      int64_t part_size, platform::File* output) {
  Digest digest{};
  if (last_part_) {
    finish_last_part(digest);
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

bool HashingCopy::finish_last_part(Digest& digest) {
  // The thread may still be adding buffers to this digest, so it must be idle before the digest is
  // finished.
  hasher_->wait();
  const bool computed = last_part_->finish(digest);
  // A failure sticks, so that finish() still reports one that struck an early part. The digest is
  // handed on even then, which keeps the digests in step with the parts copied.
  computed_ = computed_ && computed;
  take_part_digest_(digest);
  last_part_.reset();
  return computed;
}

bool HashingCopy::last_part_digest(Digest& digest) {
  return last_part_ && finish_last_part(digest);
}

bool HashingCopy::finish(Digest& rebuilt) {
  Digest digest{};
  if (last_part_) {
    finish_last_part(digest);
  }
  hasher_->wait();
  return rebuilt_.finish(rebuilt) && computed_;
}
