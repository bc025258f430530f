#include "part_repair.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "format/part_header.h"
#include "host/background_hasher.h"
#include "host/sha256.h"
#include "lost_part_rebuild.h"
#include "recovery_files.h"
#include "repair_judgement.h"
#include "run/run_messages.h"
#include "set_verification.h"

namespace {

// The bytes each read moves while the parts are checked and the lost ones rebuilt.
constexpr int64_t kReadSize = static_cast<int64_t>(BackgroundHasher::kBufferSize);

// Hashes `file` from its start to its end on the second thread. False when it cannot be read
// or the library failed.
bool hash_whole_file(platform::File& file, Digest& digest) {
  Sha256 sha;
  if (!file.seek(0)) {
    return false;
  }
  bool read = true;
  {
    BackgroundHasher hasher;
    while (read) {
      char* buffer = hasher.free_buffer();
      const int64_t got = file.read(buffer, kReadSize);
      hasher.add(buffer, got > 0 ? static_cast<size_t>(got) : 0, &sha);
      read = got > 0;
      if (got < 0) {
        return false;
      }
    }
    hasher.wait();
  }
  return sha.finish(digest);
}

PartFacts read_part_facts(const std::string& path) {
  PartFacts facts;
  platform::File part = platform::File::open_for_reading(path);
  if (!part.is_open()) {
    facts.state = platform::nothing_at_path(path) ? PartState::missing : PartState::unopenable;
    return facts;
  }
  facts.size = part.size();
  char start[kMaxHeaderLength];
  const int64_t got = part.read(start, static_cast<int64_t>(kMaxHeaderLength));
  if (facts.size < 0 || got < 0 || !hash_whole_file(part, facts.digest)) {
    facts.state = PartState::unreadable;
    return facts;
  }
  facts.header = std::string(take_header(std::string_view(start, static_cast<size_t>(got))));
  return facts;
}

// Rebuilds the lost parts in memory in one pass over the parts that remain and the recovery
// files the plan takes, and checks them. Prints the failure and returns false.
bool rebuild_lost_parts(LostPartRebuild& rebuild, const RepairJudgement& judgement) {
  if (!rebuild.start(judgement)) {
    return false;
  }
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(kReadSize)]);
  for (size_t position = 0; position < rebuild.source_count(); ++position) {
    const RebuildSource source = rebuild.source(position);
    if (!rebuild.add_file_bytes(position, source.path, source.offset, source.length, 0,
                                buffer.get(), kReadSize)) {
      return false;
    }
  }
  return rebuild.parts_match();
}

// Writes `length` bytes to `file`, then closes it. False when the write or the close failed.
bool write_and_close(platform::File& file, const uint8_t* bytes, int64_t length) {
  const bool written = file.write(reinterpret_cast<const char*>(bytes), length) == length;
  return file.close() && written;
}

// Writes `length` bytes to a new file at `path`, which a signal from outside removes until the
// caller names another file to remove_if_interrupted. Prints the failure and returns false; no
// file stays behind then.
bool write_new_file(const std::string& path, const uint8_t* bytes, int64_t length) {
  bool name_taken = false;
  // A signal between the creation and the naming would leave the file: none comes through.
  platform::hold_signals_from_outside(true);
  platform::File file = platform::File::create_new_for_writing(path, name_taken);
  if (file.is_open()) {
    platform::remove_if_interrupted(path);
  }
  platform::hold_signals_from_outside(false);
  if (!file.is_open()) {
    print_open_for_output_failed(path);
    return false;
  }
  if (!write_and_close(file, bytes, length)) {
    platform::remove_file(path);
    platform::remove_if_interrupted("");
    print_write_failed(path);
    return false;
  }
  return true;
}

// Writes a rebuilt part back into the set: under a temporary name beside it, read back and
// checked, then renamed over the part's name. Prints the failure and returns false.
bool write_back(const SetView& view, int number, const uint8_t* bytes) {
  const std::string path = view.path_of(number);
  const std::string temporary_path = path + ".tmp";
  if (!write_new_file(temporary_path, bytes, view.size_of(number))) {
    return false;
  }
  platform::File written = platform::File::open_for_reading(temporary_path);
  Digest digest{};
  const bool checked = written.is_open() && hash_whole_file(written, digest) &&
                       digest == view.expected[static_cast<size_t>(number - 1)];
  written.close();
  const bool placed = checked && platform::rename_over(temporary_path, path);
  if (!placed) {
    platform::remove_file(temporary_path);
  }
  platform::remove_if_interrupted("");
  if (!placed) {
    print_write_failed(path);
  }
  return placed;
}

// Opens the file at `path` for reading as `part`'s, and removes its name where the host lets an
// open file lose it and gives a second handle on it, through which the join reads it.
void open_and_unname(const std::string& path, PartRepair::RebuiltPart& part) {
  part.file = platform::File::open_for_reading(path);
  part.named =
      !(part.file.is_open() && part.file.duplicate().is_open() && platform::remove_file(path));
}

// Writes `length` bytes to a new file of the run's own at `path`, which only the user may read,
// and keeps it open for reading as `part`'s. Its name goes as soon as the host lets it: at once,
// before any byte is written, where an open file can lose its name, so that no end of the run
// leaves the file behind; else once it is written, or when the run ends. Prints the failure
// (but that of the file's creation) and returns what came of it.
enum class PrivateCopy { made, not_created, failed };

PrivateCopy write_private_copy(const std::string& path, const uint8_t* bytes, int64_t length,
                               PartRepair::RebuiltPart& part) {
  bool name_taken = false;
  // A signal between the creation and the removal of the name would leave the file: none
  // comes through.
  platform::hold_signals_from_outside(true);
  platform::File writing = platform::File::create_private_for_writing(path, name_taken);
  if (writing.is_open()) {
    open_and_unname(path, part);
    if (part.named) {
      platform::remove_if_interrupted(path);
    }
  }
  platform::hold_signals_from_outside(false);
  if (!writing.is_open()) {
    return PrivateCopy::not_created;
  }
  const bool written = write_and_close(writing, bytes, length);
  if (written && !part.file.is_open()) {
    open_and_unname(path, part);  // a host that shares no file while it is written
  }
  platform::remove_if_interrupted("");
  if (!written) {
    print_write_failed(path);
    return PrivateCopy::failed;
  }
  if (!part.file.is_open()) {
    print_open_for_input_failed(path);
    return PrivateCopy::failed;
  }
  return PrivateCopy::made;
}

// The directories where the run's own copy of a rebuilt part may be made, in the order tried:
// the output file's, where the rebuilt file is made under a temporary name too (the current
// directory for the name part 01 stores); for standard output or a device, which have no
// directory to use, the current directory and then the host's temporary directory.
std::vector<std::string> scratch_directories(const std::string& output_filename) {
  const bool written_directly =
      !output_filename.empty() && (platform::names_standard_output(output_filename) ||
                                   (!platform::is_regular_file(output_filename) &&
                                    !platform::nothing_at_path(output_filename)));
  if (written_directly) {
    return {std::string(), platform::temporary_directory()};
  }
  return {output_filename.substr(0, last_component_start(output_filename))};
}

// Puts a rebuilt part where the join reads it: with -repair, back into the set; else in a file
// of the run's own, made in the first of the scratch directories that lets it be made, which
// `part` keeps open for the join. Prints the failure and returns false.
bool place_rebuilt_part(const JoinSettings& settings, const SetView& view, const uint8_t* bytes,
                        PartRepair::RebuiltPart& part) {
  if (settings.repair) {
    return write_back(view, part.number, bytes);
  }
  const std::string name =
      "sewpart-" + part_file_name(view.name, static_cast<int16_t>(part.number)) + ".tmp";
  for (const std::string& directory : scratch_directories(settings.output_filename)) {
    part.scratch_path = directory + name;
    switch (write_private_copy(part.scratch_path, bytes, view.size_of(part.number), part)) {
      case PrivateCopy::made:
        return true;
      case PrivateCopy::failed:
        return false;
      case PrivateCopy::not_created:
        break;
    }
  }
  print_open_for_output_failed(part.scratch_path);
  return false;
}

}  // namespace

PartRepair::~PartRepair() {
  for (RebuiltPart& part : rebuilt_) {
    if (part.file.is_open()) {
      part.file.close();  // a host that keeps the name of an open file cannot remove it before
    }
    if (part.named) {
      platform::remove_file(part.scratch_path);
    }
  }
}

PartRepair::Outcome PartRepair::prepare(const JoinSettings& settings, const std::string& directory,
                                        const PartSetName& set, platform::ConsoleStream progress) {
  std::vector<RecoveryFile> files;
  if (!read_recovery_files(directory, set, progress, files)) {
    return Outcome::failed;
  }
  if (files.empty()) {
    return Outcome::join;
  }
  SetChecksums list;
  if (!load_set_checksums(directory, set, list)) {
    return Outcome::failed;
  }
  std::vector<PartFacts> facts;
  for (int number = 1; number <= most_parts(files); ++number) {
    facts.push_back(read_part_facts(part_path(directory, set, static_cast<int16_t>(number))));
  }
  RepairJudgement judgement;
  judgement.view.directory = directory;
  judgement.view.name = set;
  judgement.output_filename = settings.output_filename;
  const bool information = settings.information && !settings.repair;
  // A report of the set is held, as a report of a whole set is, and written at its end.
  hold_standard_output(information);
  const RepairVerdict verdict = judge_repair(files, list, facts, information, progress, judgement);
  hold_standard_output(false);
  switch (verdict) {
    case RepairVerdict::nothing_to_repair:
      return Outcome::join;
    case RepairVerdict::told:
      return report_reached_standard_output() ? Outcome::done : Outcome::failed;
    case RepairVerdict::too_many_lost:
      return Outcome::failed;
    case RepairVerdict::rebuild:
      break;
  }
  LostPartRebuild rebuild;
  if (!rebuild_lost_parts(rebuild, judgement)) {
    return Outcome::failed;
  }
  for (size_t index = 0; index < judgement.lost.size(); ++index) {
    rebuilt_.emplace_back();
    rebuilt_.back().number = judgement.lost[index];
    if (!place_rebuilt_part(settings, judgement.view, rebuild.part_bytes(index), rebuilt_.back())) {
      return Outcome::failed;
    }
    rebuild.release(index);
    print_rebuilt_part(progress, settings.repair, judgement, judgement.lost[index]);
  }
  return Outcome::join;
}

platform::File PartRepair::open_part(int number, const std::string& path) const {
  for (const RebuiltPart& part : rebuilt_) {
    if (part.number != number || !part.file.is_open()) {
      continue;
    }
    if (part.named) {
      return platform::File::open_for_reading(part.scratch_path);
    }
    platform::File copy = part.file.duplicate();
    return copy.is_open() && copy.seek(0) ? std::move(copy) : platform::File();
  }
  return platform::File::open_for_reading(path);
}
