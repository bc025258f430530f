/*
 * Rebuilds the lost parts of a set in memory and checks them against their expected digests. start
 * works out the code and the plan and takes one buffer for each lost part. The caller then goes
 * through the positions of the plan, asks source where the bytes lie, and feeds them in with
 * add_file_bytes or add, which update the shared buffers. Only after the last source do the
 * buffers hold what parts_match can check.
 */
#include "lost_part_rebuild.h"

#include <algorithm>

#include "host/sha256.h"
#include "run/console.h"
#include "run/run_messages.h"

namespace {

// The indexes (from 0) of the usable recovery files, in order.
std::vector<int> usable_indexes(const std::vector<const RecoveryFile*>& usable) {
  std::vector<int> indexes;
  for (const RecoveryFile* file : usable) {
    indexes.push_back(file->header.index - 1);
  }
  return indexes;
}

// Recovery headers count from 1 and the plan from 0, so index 0 finds the file whose header says
// 1. The list must not be empty, as the fallback takes its front.
const RecoveryFile& recovery_file_of_index(const std::vector<const RecoveryFile*>& usable,
                                           int index) {
  for (const RecoveryFile* file : usable) {
    if (file->header.index - 1 == index) {
      return *file;
    }
  }
  return *usable.front();  // the plan reads only the files it was given
}

}  // namespace

// Call it once for each object: the buffers are appended, and later calls find them by their
// position in judgement.lost.
bool LostPartRebuild::start(const RepairJudgement& judgement) {
  judgement_ = &judgement;
  const RecoveryHeader& set = *judgement.view.set;
  const std::vector<int>& lost = judgement.lost;
  const ErasureCodeResult made =
      make_erasure_code(set.part_count, set.recovery_count, static_cast<size_t>(set.part_size));
  std::vector<int> lost_indexes;
  for (const int number : lost) {
    lost_indexes.push_back(number - 1);
  }
  RebuildPlanResult planned =
      plan_rebuild(made.code, lost_indexes, usable_indexes(judgement.usable));
  for (size_t index = 0; index < lost.size(); ++index) {
    // Zeroed and a full part_size long, even for a part that is shorter.
    outputs_.emplace_back(
        static_cast<uint8_t*>(std::calloc(static_cast<size_t>(set.part_size), 1)));
    // These raw copies are not cleared by release, so no source may be added once a buffer is
    // released.
    output_pointers_.push_back(outputs_.back().get());
  }
  if (made.refusal != ErasureCodeRefusal::none || planned.refusal != RebuildRefusal::none ||
      std::find(output_pointers_.begin(), output_pointers_.end(), nullptr) !=
          output_pointers_.end()) {
    print_err(
        "Fatal error, the %d lost parts could not be rebuilt: %lld bytes of memory for them "
        "were refused; free memory and run again.\n",
        static_cast<int>(lost.size()),
        static_cast<long long>(set.part_size) * static_cast<long long>(lost.size()));
    return false;
  }
  code_ = made.code;
  plan_ = std::move(planned.plan);
  return true;
}

RebuildSource LostPartRebuild::source(size_t position) const {
  const SetView& view = judgement_->view;
  const ShardId shard = plan_.sources[position];
  if (shard.kind == ShardKind::data) {
    // Shard 4 is part 5. Its length is the part's own size, whereas a recovery payload spans the
    // whole part_size.
    return {view.path_of(shard.index + 1), 0, view.size_of(shard.index + 1)};
  }
  const RecoveryFile& file = recovery_file_of_index(judgement_->usable, shard.index);
  return {file.path, file.layout.payload, view.set->part_size};
}

int LostPartRebuild::source_part(size_t position) const {
  const ShardId shard = plan_.sources[position];
  return shard.kind == ShardKind::data ? shard.index + 1 : 0;
}

bool LostPartRebuild::add_file_bytes(size_t position, const std::string& path, int64_t file_offset,
                                     int64_t length, int64_t shard_offset, char* buffer,
                                     int64_t buffer_size) {
  platform::File file = platform::File::open_for_reading(path);
  if (!file.is_open()) {
    print_open_for_input_failed(path);
    return false;
  }
  if (!file.seek(file_offset)) {
    print_read_failed(path);
    return false;
  }
  file.advise_sequential_read();
  for (int64_t done = 0; done < length;) {
    const int64_t piece = std::min(length - done, buffer_size);
    // A short read is a failure too, so a file that ends early is refused.
    if (file.read(buffer, piece) != piece) {
      print_read_failed(path);
      return false;
    }
    // With length 10 and a buffer of 4, the pieces are 4, 4 and 2 bytes, at shard_offset plus 0, 4
    // and 8.
    add(position, reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(piece),
        static_cast<size_t>(shard_offset + done));
    done += piece;
  }
  return true;
}

// All the buffers are passed at once, so one reading of a source serves every lost part.
void LostPartRebuild::add(size_t position, const uint8_t* bytes, size_t count, size_t offset) {
  (void)add_to_rebuilt(code_, plan_, position, bytes, count, offset, output_pointers_.data());
}

bool LostPartRebuild::parts_match() const {
  const SetView& view = judgement_->view;
  for (size_t index = 0; index < judgement_->lost.size(); ++index) {
    Sha256 sha;
    // Hashes only the part's own size, leaving out the rest of the part_size buffer.
    sha.add(reinterpret_cast<const char*>(outputs_[index].get()),
            static_cast<size_t>(view.size_of(judgement_->lost[index])));
    Digest digest{};
    const bool hashed = sha.finish(digest);
    if (!part_matches(index, hashed, digest)) {
      return false;
    }
  }
  return true;
}

bool LostPartRebuild::part_matches(size_t index, bool hashed, const Digest& digest) const {
  const SetView& view = judgement_->view;
  const int number = judgement_->lost[index];
  // With parts 3 and 7 lost, index 1 means part 7, whose digest is expected[6].
  if (hashed && digest == view.expected[static_cast<size_t>(number - 1)]) {
    return true;
  }
  print_err(
      "Fatal error, part %s as rebuilt from the recovery files does not match its "
      "checksum; the parts that remain are not those the recovery files were made from: "
      "copy the set again.\n",
      view.path_of(number).c_str());
  return false;
}
