/*
 * Hashes a split while it is being made, then writes the checksum list. start_part begins a part's
 * digest with its header, copy_hashed feeds each piece to the digests of the newest part and of
 * the source, and write_list finishes them all and puts the list in place through a temporary file
 * and a rename. start_part must come before copy_hashed, which works on parts_.back(), and
 * write_list after the last copy, since it finishes the digests.
 */
#include "checksum_list_writer.h"

#include <algorithm>
#include <cstring>

#include "run/console.h"
#include "run/run_messages.h"

void SplitChecksums::start_part(const std::string& part_name, const std::string& header) {
  // Each PartHash is allocated on its own, so the address of its sha, which the hasher is given,
  // stays valid while parts_ grows.
  parts_.emplace_back(new PartHash);
  PartHash& part = *parts_.back();
  part.name = part_name;
  char* header_buffer = hasher_->free_buffer();
  // The header must fit in one hasher buffer. It feeds the part's digest only, not the source's.
  std::memcpy(header_buffer, header.data(), header.size());
  hasher_->add(header_buffer, header.size(), &part.sha);
}

TransferResult SplitChecksums::copy_hashed(platform::File& source, platform::File& part,
                                           int64_t count) {
  Sha256& part_sha = parts_.back()->sha;
  constexpr int64_t kPiece = static_cast<int64_t>(BackgroundHasher::kBufferSize);
  TransferResult result;
  for (int64_t left = count; left > 0;) {
    const int64_t piece = std::min(left, kPiece);
    char* buffer = hasher_->free_buffer();
    const int64_t got = source.read(buffer, piece);
    if (got < 0) {
      hasher_->add(buffer, 0, &part_sha);  // gives the buffer back
      result.read_failed = true;
      return result;
    }
    const int64_t stored = part.write(buffer, got);
    // All bytes read are hashed, even when fewer were stored; the result then says fell_short.
    hasher_->add(buffer, static_cast<size_t>(got), &part_sha, &source_sha_, 0);
    result.moved += stored;
    if (stored < got || got < piece) {
      result.fell_short = true;
      return result;
    }
    left -= got;
  }
  return result;
}

bool SplitChecksums::finish_digests(std::vector<ListedFile>& parts, ListedFile& source) {
  // The hasher may still be feeding these digests, so none may be finished before the wait
  // returns.
  hasher_->wait();
  bool computed = source_sha_.finish(source.digest);
  for (const std::unique_ptr<PartHash>& part : parts_) {
    parts.push_back({part->name, Digest{}});
    // finish stands left of && so that it runs for every part, even after one has failed.
    computed = part->sha.finish(parts.back().digest) && computed;
  }
  if (!computed) {
    print_err(
        "Fatal error, the checksums of the parts could not be computed (the cryptographic "
        "library failed); split the file again.\n");
  }
  return computed;
}

bool SplitChecksums::write_list(const std::string& list_path, const std::string& source_name) {
  std::vector<ListedFile> parts;
  ListedFile source{source_name, Digest{}};
  if (!finish_digests(parts, source)) {
    return false;
  }
  const std::string text = checksum_list_text(parts, source);
  // A new file: one left by a killed run is never taken, and names itself in the message.
  const std::string temporary_path = list_path + std::string(kTemporaryListSuffix);
  bool name_taken = false;
  platform::File list = platform::File::create_new_for_writing(temporary_path, name_taken);
  if (!list.is_open()) {
    print_open_for_output_failed(temporary_path);
    return false;
  }
  platform::remove_if_interrupted(temporary_path);
  const int64_t length = static_cast<int64_t>(text.size());
  const bool written = list.write(text.data(), length) == length;
  // close stands first so that it runs even after a short write. The rename is tried only when
  // both the write and the close succeeded, so a partial list does not replace list_path.
  const bool in_place = list.close() && written && platform::rename_over(temporary_path, list_path);
  if (!in_place) {
    platform::remove_file(temporary_path);
  }
  platform::remove_if_interrupted("");
  if (!in_place) {
    print_write_failed(list_path);
  }
  return in_place;
}
