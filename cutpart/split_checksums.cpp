/*
 * Collects the digests of a split's parts and source while the data is copied, then writes them as
 * a checksum list. For each part, start_part comes first and copy_hashed follows; both feed the
 * hashing thread, and the recovery writer when one is set. write_list closes the sequence: it
 * finishes the digests, has the recovery files written, writes the list and renames it, and only
 * then has the recovery files renamed.
 */
#include "split_checksums.h"

#include <cstring>

#include "run/console.h"
#include "run/hashed_transfer.h"
#include "run/run_messages.h"

void SplitChecksums::start_part(const std::string& part_name, const std::string& header) {
  // Held by pointer so that the hash keeps its address while the vector grows: the hashing thread
  // may still be using it when later parts are added.
  parts_.emplace_back(new PartHash);
  PartHash& part = *parts_.back();
  part.name = part_name;
  // The part number is the count of parts started so far, so parts must be started in set order,
  // from 1.
  const int number = static_cast<int>(parts_.size());
  char* header_buffer = hasher_->free_buffer();
  std::memcpy(header_buffer, header.data(), header.size());
  if (recovery_ != nullptr) {
    recovery_->start_part(number, header);
  }
  hasher_->add(header_buffer, header.size(), &part.sha);
}

TransferResult SplitChecksums::copy_hashed(platform::File& source, platform::File& part,
                                           int64_t count) {
  return hashed_transfer(source, &part, count, 0,
                         {hasher_.get(), &parts_.back()->sha, &source_sha_, recovery_});
}

bool SplitChecksums::finish_digests(std::vector<ListedFile>& parts, ListedFile& source) {
  // Queued buffers may still belong to any of these hashes, so none can be finished before the
  // thread has drained them.
  hasher_->wait();
  bool computed = source_sha_.finish(source.digest);
  for (const std::unique_ptr<PartHash>& part : parts_) {
    parts.push_back({part->name, Digest{}});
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
  std::vector<ListedFile> recovery_files;
  if (recovery_ != nullptr && !recovery_->write_files(list_path, parts, recovery_files)) {
    return false;
  }
  std::vector<ListedFile> listed = parts;
  listed.insert(listed.end(), recovery_files.begin(), recovery_files.end());
  const std::string text = checksum_list_text(listed, source);
  // A new file: one left by a killed run is never taken, and names itself in the message.
  const std::string temporary_path = list_path + std::string(kTemporaryListSuffix);
  bool name_taken = false;
  // A signal between the creation and the naming would leave the file: none comes through.
  platform::hold_signals_from_outside(true);
  platform::File list = platform::File::create_new_for_writing(temporary_path, name_taken);
  if (list.is_open()) {
    platform::remove_if_interrupted(temporary_path);
  }
  platform::hold_signals_from_outside(false);
  if (!list.is_open()) {
    print_open_for_output_failed(temporary_path);
    return false;
  }
  const int64_t length = static_cast<int64_t>(text.size());
  const bool written = list.write(text.data(), length) == length;
  // The rename happens only after a full write and a successful close, so an incomplete list never
  // replaces the one at the final path.
  const bool in_place = list.close() && written && platform::rename_over(temporary_path, list_path);
  if (!in_place) {
    platform::remove_file(temporary_path);
  }
  platform::remove_if_interrupted("");
  if (!in_place) {
    print_write_failed(list_path);
  }
  return in_place && (recovery_ == nullptr || recovery_->put_in_place());
}
