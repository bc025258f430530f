#include "hashing_copy.h"

#include <algorithm>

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
  constexpr int64_t kPiece = static_cast<int64_t>(BackgroundHasher::kBufferSize);
  for (int64_t offset = 0; offset < part_size;) {
    const int64_t piece = std::min(part_size - offset, kPiece);
    char* buffer = hasher_->free_buffer();
    const int64_t got = part.read(buffer, piece);
    if (got < 0) {
      hasher_->add(buffer, 0, &part_sha);  // gives the buffer back
      result.read_failed = true;
      return result;
    }
    // The header is at most a few hundred bytes: only the first piece holds any of it.
    const int64_t data_from = std::min(got, std::max<int64_t>(header_length - offset, 0));
    const int64_t data = got - data_from;
    const int64_t stored = output == nullptr ? data : output->write(buffer + data_from, data);
    hasher_->add(buffer, static_cast<size_t>(got), &part_sha, &rebuilt_,
                 static_cast<size_t>(data_from));
    result.moved += stored;
    if (stored < data || got < piece) {
      result.fell_short = true;
      return result;
    }
    offset += got;
  }
  return result;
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
