#include "hashing_copy.h"

#include "run/hashed_transfer.h"

TransferResult HashingCopy::copy_part(platform::File& part, int64_t header_length,
                                      int64_t part_size, platform::File* output) {
  parts_.emplace_back(new PartDigest);
  Sha256& part_sha = parts_.back()->sha;
  TransferResult result;
  if (!part.seek(0)) {
    result.read_failed = true;
    return result;
  }
  part.advise_sequential_read();
  return hashed_transfer(part, output, part_size, header_length,
                         {hasher_.get(), &part_sha, &rebuilt_});
}

bool HashingCopy::finished_digest(PartDigest& part) {
  if (!part.finished) {
    part.finished = true;
    part.computed = part.sha.finish(part.digest);
  }
  return part.computed;
}

bool HashingCopy::last_part_digest(Digest& digest) {
  hasher_->wait();
  if (parts_.empty() || !finished_digest(*parts_.back())) {
    return false;
  }
  digest = parts_.back()->digest;
  return true;
}

bool HashingCopy::finish(std::vector<Digest>& parts, Digest& rebuilt) {
  hasher_->wait();
  bool computed = rebuilt_.finish(rebuilt);
  parts.clear();
  for (const std::unique_ptr<PartDigest>& part : parts_) {
    computed = finished_digest(*part) && computed;
    parts.push_back(part->digest);
  }
  return computed;
}
