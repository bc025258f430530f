/*
 * Collects what an interactive join learns as it goes (recovery files, parts copied with their
 * digests, parts lost) and settles it all in one step at the end. The calls made during the join
 * only fill lists; finish() turns them into facts for the judgement and, when that asks for a
 * rebuild, reads the good parts back from the output file, writes the rebuilt ones into their gaps
 * and hashes the result. Headers are not in the output file, so they are made again wherever a
 * part's full bytes or the length of its data is needed.
 */
#include "interactive_repair.h"

#include <algorithm>
#include <memory>

#include "format/part_header.h"
#include "host/background_hasher.h"
#include "host/sha256.h"
#include "lost_part_rebuild.h"
#include "run/run_messages.h"

namespace {

// The bytes each read moves while the lost parts are rebuilt and the rebuilt file is hashed.
constexpr int64_t kReadSize = static_cast<int64_t>(BackgroundHasher::kBufferSize);

// The header the splitter writes at the start of part `number` of `set`.
std::string header_of_part(const JoinedSet& set, int number) {
  if (number == 1) {
    return build_first_part_header(set.name_field, set.part_count);
  }
  return build_continuation_header(set.name_field, part_number_text(static_cast<int16_t>(number)));
}

// Where the data of each part stand in the rebuilt file: at(number - 1) for part `number`, and
// at(part count) the file's length.
std::vector<int64_t> data_places(const JoinedSet& set, const SetView& view) {
  // Headers differ in length between parts, so each place is summed up rather than multiplied.
  // With parts of 1024, 1024 and 500 bytes and headers of 40, 30 and 30, the places are 0, 984,
  // 1978 and 2448, the last being the file's length.
  std::vector<int64_t> places = {0};
  for (int number = 1; number <= set.part_count; ++number) {
    const int64_t header_length = static_cast<int64_t>(header_of_part(set, number).size());
    places.push_back(places.back() + view.size_of(number) - header_length);
  }
  return places;
}

}  // namespace

const char* part_loss_phrase(PartState state) {
  switch (state) {
    // A part that opened without a fault can only be wrong in its data, so whole shares the phrase
    // of differs.
    case PartState::whole:
    case PartState::differs:
      return "does not match its checksum";
    case PartState::missing:
      return "is missing";
    case PartState::unopenable:
      return "cannot be opened";
    case PartState::wrong_size:
      return "is not of the size its set gives it";
    case PartState::bad_header:
      return "has a header that is not its own";
    case PartState::unreadable:
      return "cannot be read";
  }
  return "";
}

namespace {

// Gives `rebuild` every source it reads: the recovery files' payloads where they were found,
// and the good parts as they were copied into the rebuilt file at `path`, behind their headers
// made again. Prints the failure and returns false.
bool add_sources(LostPartRebuild& rebuild, const JoinedSet& set, const SetView& view,
                 const std::vector<int64_t>& places, const std::string& path) {
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(kReadSize)]);
  for (size_t position = 0; position < rebuild.source_count(); ++position) {
    const int number = rebuild.source_part(position);
    // Number 0 marks a recovery file's payload; any other number is a good part, to be read from
    // the rebuilt file.
    if (number == 0) {
      const RebuildSource source = rebuild.source(position);
      if (!rebuild.add_file_bytes(position, source.path, source.offset, source.length, 0,
                                  buffer.get(), kReadSize)) {
        return false;
      }
      continue;
    }
    const std::string header = header_of_part(set, number);
    // The header fills the source from offset 0 and the data follow at header_length, so that the
    // source has the same layout as the part file itself.
    rebuild.add(position, reinterpret_cast<const uint8_t*>(header.data()), header.size(), 0);
    const int64_t header_length = static_cast<int64_t>(header.size());
    if (!rebuild.add_file_bytes(position, path, places[static_cast<size_t>(number - 1)],
                                view.size_of(number) - header_length, header_length, buffer.get(),
                                kReadSize)) {
      return false;
    }
  }
  return true;
}

// Writes the data of each rebuilt part into its place in `output`. Prints the failure and
// returns false.
bool write_rebuilt_parts(const LostPartRebuild& rebuild, const JoinedSet& set,
                         const RepairJudgement& judgement, const std::vector<int64_t>& places,
                         platform::File& output) {
  for (size_t index = 0; index < judgement.lost.size(); ++index) {
    const int number = judgement.lost[index];
    const int64_t header_length = static_cast<int64_t>(header_of_part(set, number).size());
    const int64_t length = judgement.view.size_of(number) - header_length;
    // The rebuilt bytes are those of the whole part, found by its position in the lost list and
    // not by its number. Its header is skipped, since the output holds data alone.
    const char* data = reinterpret_cast<const char*>(rebuild.part_bytes(index)) + header_length;
    if (!output.seek(places[static_cast<size_t>(number - 1)]) ||
        output.write(data, length) != length) {
      print_write_failed(set.shown_output_filename);
      return false;
    }
  }
  return true;
}

// Hashes the first `length` bytes of the file at `path`, which must be exactly that long. Prints
// the failure and returns false.
bool hash_rebuilt_file(const JoinedSet& set, const std::string& path, int64_t length,
                       Digest& digest) {
  platform::File file = platform::File::open_for_reading(path);
  if (!file.is_open()) {
    print_open_for_input_failed(set.shown_output_filename);
    return false;
  }
  const int64_t size = file.size();
  // Writing parts into their places never shortens the file, so a last part that was copied too
  // long still leaves its extra bytes at the end. A file that is too short passes this test and
  // fails at the first short read below.
  if (size > length) {
    print_err(
        "Fatal error, part %s is longer than the last part of its set; remove it, so that it is "
        "rebuilt from the recovery files, and join again.\n",
        set.shown_path(set.part_count).c_str());
    return false;
  }
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(kReadSize)]);
  Sha256 sha;
  file.advise_sequential_read();
  for (int64_t done = 0; done < length;) {
    const int64_t piece = std::min(length - done, kReadSize);
    if (file.read(buffer.get(), piece) != piece) {
      print_read_failed(set.shown_output_filename);
      return false;
    }
    sha.add(buffer.get(), static_cast<size_t>(piece));
    done += piece;
  }
  if (!sha.finish(digest)) {
    print_hashing_failed(set.shown_output_filename);
    return false;
  }
  return true;
}

// Rebuilds the lost parts of `judgement` from the rebuilt file and the recovery files, checks
// them, writes them into their places and hashes the file whole. The file is closed meanwhile
// and open again for writing at the end. Prints the failure and returns false.
bool rebuild_into(const JoinedSet& set, const RepairJudgement& judgement, RebuiltFile& output,
                  Digest& rebuilt, int64_t& length) {
  const std::vector<int64_t> places = data_places(set, judgement.view);
  const std::string& path = output.temporary_path();
  // The good parts are read back through the file's path, so the output is closed for writing
  // first.
  if (!output.close_for_reading()) {
    print_write_failed(set.shown_output_filename);
    return false;
  }
  LostPartRebuild rebuild;
  // The output is opened for writing again only after the rebuilt parts have matched. Nothing is
  // printed here, so these steps must have told their own failure.
  if (!rebuild.start(judgement) || !add_sources(rebuild, set, judgement.view, places, path) ||
      !rebuild.parts_match()) {
    return false;
  }
  if (!output.open_again_for_writing()) {
    print_open_for_output_failed(set.shown_output_filename);
    return false;
  }
  if (!write_rebuilt_parts(rebuild, set, judgement, places, output.data())) {
    return false;
  }
  if (!output.close_for_reading()) {
    print_write_failed(set.shown_output_filename);
    return false;
  }
  // The digest taken during the copy lacks the lost parts, so the whole file is read again.
  if (!hash_rebuilt_file(set, path, places.back(), rebuilt)) {
    return false;
  }
  length = places.back();
  if (!output.open_again_for_writing()) {
    print_open_for_output_failed(set.shown_output_filename);
    return false;
  }
  return true;
}

}  // namespace

int64_t data_length_of_part(const JoinedSet& set, int number) {
  // The part itself may be lost, so its size is taken from part 01, which every part but the last
  // equals: 1024 bytes with a 30-byte header leave a place of 994.
  return set.first_part_size - static_cast<int64_t>(header_of_part(set, number).size());
}

bool InteractiveRepair::look_in(const std::string& directory, const PartSetName& set,
                                platform::ConsoleStream progress) {
  // Directories are compared as text. One given under two spellings is read twice, and the check
  // on each file found below drops the repeats.
  if (std::find(looked_in_.begin(), looked_in_.end(), directory) != looked_in_.end()) {
    return true;
  }
  looked_in_.push_back(directory);
  std::vector<RecoveryFile> found;
  if (!read_recovery_files(directory, set, progress, found)) {
    return false;
  }
  for (const RecoveryFile& file : found) {
    // The index alone does not make a duplicate: a file with the same index from another set is
    // kept, and the judgement gets both.
    const bool held = std::any_of(files_.begin(), files_.end(), [&file](const RecoveryFile& other) {
      return other.header.index == file.header.index && same_set(other, file);
    });
    if (!held) {
      files_.push_back(file);
    }
  }
  return true;
}

void InteractiveRepair::part_lost(int number, PartState state, const std::string& shown_path,
                                  platform::ConsoleStream progress) {
  // A lost part is not noted as copied and brings no digest, so the lists of copies and digests
  // stay in step.
  lost_.push_back({number, state});
  print_progress(progress,
                 "Part %s %s; its place is left empty and the join goes on, to rebuild it from "
                 "recovery files at the end\n",
                 shown_path.c_str(), part_loss_phrase(state));
}

std::vector<PartFacts> InteractiveRepair::facts_of(const JoinedSet& set) const {
  // Entry number - 1 describes part `number`. The recovery files may know of more parts than part
  // 01 announces: with 3 announced and 5 known, entries 3 and 4 are added and marked missing.
  std::vector<PartFacts> facts(static_cast<size_t>(std::max(set.part_count, most_parts(files_))));
  for (size_t index = static_cast<size_t>(set.part_count); index < facts.size(); ++index) {
    facts[index].state = PartState::missing;
  }
  for (const LostPart& part : lost_) {
    facts[static_cast<size_t>(part.number - 1)].state = part.state;
  }
  // Copies and digests are paired by position, not by part number: when part 2 of 3 was lost, the
  // second digest belongs to part 3.
  for (size_t index = 0; index < copied_.size() && index < digests_.size(); ++index) {
    PartFacts& part = facts[static_cast<size_t>(copied_[index].number - 1)];
    part.size = copied_[index].size;
    part.header = header_of_part(set, copied_[index].number);
    part.digest = digests_[index];
  }
  return facts;
}

InteractiveRepair::Outcome InteractiveRepair::finish(const JoinedSet& set, const SetChecksums& list,
                                                     RebuiltFile& output,
                                                     platform::ConsoleStream progress,
                                                     Digest& rebuilt, int64_t& length) {
  if (files_.empty() && lost_.empty()) {
    return Outcome::not_needed;
  }
  // Parts can be lost with no recovery file at hand, because the join also goes on when the
  // checksum list merely names one.
  if (files_.empty()) {
    print_err(
        "Fatal error, %d parts of the set are missing or damaged, and no recovery files of the set "
        "were found beside its parts to rebuild them; copy those parts again from the set.\n",
        static_cast<int>(lost_.size()));
    return Outcome::refused;
  }
  RepairJudgement judgement;
  judgement.view.name = set.name;
  judgement.view.shown_path = set.shown_path;
  switch (judge_repair(files_, list, facts_of(set), false, progress, judgement)) {
    case RepairVerdict::nothing_to_repair:
      if (lost_.empty()) {
        return Outcome::whole;
      }
      // The recovery files call for no rebuild, yet places were left empty in the output;
      // accepting it would deliver a file with gaps.
      print_too_many_lost(static_cast<int>(lost_.size()), 0);
      return Outcome::refused;
    case RepairVerdict::told:
    case RepairVerdict::too_many_lost:
      return Outcome::refused;
    case RepairVerdict::rebuild:
      break;
  }
  // Only this call changes `rebuilt` and `length`; for the outcomes not_needed and whole the
  // caller's values stand.
  if (!rebuild_into(set, judgement, output, rebuilt, length)) {
    return Outcome::refused;
  }
  for (const int number : judgement.lost) {
    print_rebuilt_part(progress, false, judgement, number);
  }
  return Outcome::repaired;
}
