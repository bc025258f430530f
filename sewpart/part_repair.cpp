#include "part_repair.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "erasure/erasure_code.h"
#include "erasure/rebuild_plan.h"
#include "format/checksum_list.h"
#include "format/part_header.h"
#include "host/background_hasher.h"
#include "host/sha256.h"
#include "recovery_files.h"
#include "run/console.h"
#include "run/run_messages.h"
#include "set_verification.h"

namespace {

// What checking one part of the set came to.
enum class PartState { whole, missing, unopenable, wrong_size, bad_header, unreadable, differs };

// The set as the recovery files describe it, and the digest each part should have.
struct SetView {
  const RecoveryHeader* set = nullptr;
  std::string directory;
  PartSetName name;
  std::vector<Digest> expected;

  std::string path_of(int number) const {
    return part_path(directory, name, static_cast<int16_t>(number));
  }
  int64_t size_of(int number) const {
    return number == set->part_count ? set->last_part_size : set->part_size;
  }
};

struct FreeBuffer {
  void operator()(uint8_t* buffer) const { std::free(buffer); }
};
using RebuiltBytes = std::unique_ptr<uint8_t, FreeBuffer>;

// The bytes each read moves while the parts are checked and the lost ones rebuilt.
constexpr int64_t kReadSize = static_cast<int64_t>(BackgroundHasher::kBufferSize);

// Hashes `file` from its start to its end on the second thread. False when it cannot be read
// or the library failed.
bool hash_whole_file(platform::File& file, Digest& digest) {
  Sha256 sha;
  bool read = file.seek(0);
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

// True when the header read from part `number` is the one its set gives it.
bool header_fits(const std::string& header, const RecoveryHeader& set, int number) {
  if (number == 1) {
    FirstPartHeader first;
    return check_first_part_header(header, first) == FirstHeaderCheck::ok &&
           first.name_field == set.stored_name && first.written_part_count == set.part_count &&
           !first.split_unfinished;
  }
  size_t length = 0;
  return check_continuation_header(header, set.stored_name, static_cast<int16_t>(number), length) ==
         ContinuationHeaderCheck::ok;
}

// What a part present holds, read once: its size, its header and its digest.
struct PartFacts {
  PartState state = PartState::whole;  // whole when it was read; else why not
  int64_t size = 0;
  std::string header;
  Digest digest{};
};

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

// What part `number` is in the set that `view` describes.
PartState judge_part(const SetView& view, const PartFacts& facts, int number) {
  if (facts.state != PartState::whole) {
    return facts.state;
  }
  if (facts.size != view.size_of(number)) {
    return PartState::wrong_size;
  }
  if (!header_fits(facts.header, *view.set, number)) {
    return PartState::bad_header;
  }
  return facts.digest == view.expected[static_cast<size_t>(number - 1)] ? PartState::whole
                                                                        : PartState::differs;
}

// How many parts are whole in the set that `view` describes.
int whole_parts(const SetView& view, const std::vector<PartFacts>& facts) {
  int whole = 0;
  for (int number = 1; number <= view.set->part_count; ++number) {
    whole += judge_part(view, facts[static_cast<size_t>(number - 1)], number) == PartState::whole;
  }
  return whole;
}

void print_part_state(platform::ConsoleStream progress, const SetView& view, int number,
                      PartState state) {
  const std::string path = view.path_of(number);
  switch (state) {
    case PartState::whole:
      return;
    case PartState::missing:
      print_progress(progress, "Part %s is missing\n", path.c_str());
      return;
    case PartState::unopenable:
      print_progress(progress, "Part %s cannot be opened\n", path.c_str());
      return;
    case PartState::wrong_size:
      print_progress(progress, "Part %s is not %lld bytes long\n", path.c_str(),
                     static_cast<long long>(view.size_of(number)));
      return;
    case PartState::bad_header:
      print_progress(progress, "Part %s has a header that is not its own\n", path.c_str());
      return;
    case PartState::unreadable:
      print_progress(progress, "Part %s cannot be read\n", path.c_str());
      return;
    case PartState::differs:
      print_progress(progress, "Part %s does not match its checksum\n", path.c_str());
      return;
  }
}

// The parts that fail their checks, told on `progress`, by number.
std::vector<int> lost_parts(const SetView& view, const std::vector<PartFacts>& facts,
                            platform::ConsoleStream progress) {
  std::vector<int> lost;
  for (int number = 1; number <= view.set->part_count; ++number) {
    const PartState state = judge_part(view, facts[static_cast<size_t>(number - 1)], number);
    print_part_state(progress, view, number, state);
    if (state != PartState::whole) {
      lost.push_back(number);
    }
  }
  return lost;
}

// The digests the checksum list holds for every part of a set of `part_count` parts, when it
// lists them all.
bool listed_digests(const SetChecksums& list, const PartSetName& name, int part_count,
                    std::vector<Digest>& digests) {
  digests.clear();
  for (int number = 1; list.found && number <= part_count; ++number) {
    const ListEntry* entry =
        find_listed(list.entries, part_file_name(name, static_cast<int16_t>(number)));
    if (entry == nullptr) {
      return false;
    }
    digests.push_back(entry->digest);
  }
  return list.found;
}

// The most parts any recovery file's set has.
int most_parts(const std::vector<RecoveryFile>& files) {
  int most = 0;
  for (const RecoveryFile& file : files) {
    most = std::max(most, file.header.part_count);
  }
  return most;
}

// True when there is no checksum list, or when it names the recovery file and holds the same
// digests of the parts: the list names the recovery files of its split, and one that it does
// not name was left by another split.
bool agrees_with_list(const SetChecksums& list, const PartSetName& name, const RecoveryFile& file) {
  if (!list.found) {
    return true;
  }
  const std::string_view file_name =
      std::string_view(file.path).substr(last_component_start(file.path));
  std::vector<Digest> listed;
  return find_listed(list.entries, file_name) != nullptr &&
         listed_digests(list, name, file.header.part_count, listed) && listed == file.part_digests;
}

// Chooses the set that the parts belong to among those the intact recovery files describe: one
// whose files the checksum list names and whose digests are the list's, when there is a list,
// and of which the most parts are whole. Null when none is. Fills `view` with it.
const RecoveryFile* choose_set(const std::vector<RecoveryFile>& files, const SetChecksums& list,
                               const std::vector<PartFacts>& facts, SetView& view) {
  const RecoveryFile* chosen = nullptr;
  int best = -1;
  SetView candidate = view;
  for (const RecoveryFile& file : files) {
    if (!agrees_with_list(list, view.name, file)) {
      continue;
    }
    candidate.set = &file.header;
    candidate.expected = file.part_digests;
    const int whole = whole_parts(candidate, facts);
    if (whole > best) {
      best = whole;
      view = candidate;
      chosen = &file;
    }
  }
  return chosen;
}

// Reads `length` bytes of the file at `path` from `offset`, a piece at a time, into the plan's
// outputs as its source `position`. Prints the failure and returns false.
bool add_source(const ErasureCode& code, const RebuildPlan& plan, size_t position,
                const std::string& path, int64_t offset, int64_t length, char* buffer,
                uint8_t* const* outputs) {
  platform::File file = platform::File::open_for_reading(path);
  if (!file.is_open()) {
    print_open_for_input_failed(path);
    return false;
  }
  if (!file.seek(offset)) {
    print_read_failed(path);
    return false;
  }
  file.advise_sequential_read();
  for (int64_t done = 0; done < length;) {
    const int64_t piece = std::min(length - done, kReadSize);
    if (file.read(buffer, piece) != piece) {
      print_read_failed(path);
      return false;
    }
    (void)add_to_rebuilt(code, plan, position, reinterpret_cast<const uint8_t*>(buffer),
                         static_cast<size_t>(piece), static_cast<size_t>(done), outputs);
    done += piece;
  }
  return true;
}

// The indexes (from 0) of the usable recovery files, in order.
std::vector<int> usable_indexes(const std::vector<const RecoveryFile*>& usable) {
  std::vector<int> indexes;
  for (const RecoveryFile* file : usable) {
    indexes.push_back(file->header.index - 1);
  }
  return indexes;
}

const RecoveryFile& recovery_file_of_index(const std::vector<const RecoveryFile*>& usable,
                                           int index) {
  for (const RecoveryFile* file : usable) {
    if (file->header.index - 1 == index) {
      return *file;
    }
  }
  return *usable.front();  // the plan reads only the files it was given
}

// The paths of the first `count` usable recovery files, joined with ", ".
std::string recovery_names(const std::vector<const RecoveryFile*>& usable, size_t count) {
  std::string names;
  for (size_t index = 0; index < count && index < usable.size(); ++index) {
    names += (names.empty() ? "" : ", ") + usable[index]->path;
  }
  return names;
}

// Rebuilds the lost parts in memory in one pass over the parts that remain and the recovery
// files the plan takes. Prints the failure and returns false.
bool rebuild_lost_parts(const SetView& view, const std::vector<const RecoveryFile*>& usable,
                        const std::vector<int>& lost, std::vector<RebuiltBytes>& rebuilt) {
  const RecoveryHeader& set = *view.set;
  const ErasureCodeResult made =
      make_erasure_code(set.part_count, set.recovery_count, static_cast<size_t>(set.part_size));
  std::vector<int> lost_indexes;
  for (const int number : lost) {
    lost_indexes.push_back(number - 1);
  }
  const RebuildPlanResult planned = plan_rebuild(made.code, lost_indexes, usable_indexes(usable));
  std::vector<uint8_t*> outputs;
  for (size_t index = 0; index < lost.size(); ++index) {
    rebuilt.emplace_back(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(set.part_size), 1)));
    outputs.push_back(rebuilt.back().get());
  }
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(kReadSize)]);
  if (made.refusal != ErasureCodeRefusal::none || planned.refusal != RebuildRefusal::none ||
      std::find(outputs.begin(), outputs.end(), nullptr) != outputs.end()) {
    print_err(
        "Fatal error, the %d lost parts could not be rebuilt: %lld bytes of memory for them "
        "were refused; free memory and run again.\n",
        static_cast<int>(lost.size()),
        static_cast<long long>(set.part_size) * static_cast<long long>(lost.size()));
    return false;
  }
  const RebuildPlan& plan = planned.plan;
  for (size_t position = 0; position < plan.sources.size(); ++position) {
    const ShardId source = plan.sources[position];
    const bool is_part = source.kind == ShardKind::data;
    const RecoveryFile& file = recovery_file_of_index(usable, source.index);
    const bool ok = is_part
                        ? add_source(made.code, plan, position, view.path_of(source.index + 1), 0,
                                     view.size_of(source.index + 1), buffer.get(), outputs.data())
                        : add_source(made.code, plan, position, file.path, file.layout.payload,
                                     set.part_size, buffer.get(), outputs.data());
    if (!ok) {
      return false;
    }
  }
  return true;
}

// Checks each rebuilt part against its digest. Prints the refusal and returns false.
bool rebuilt_parts_match(const SetView& view, const std::vector<int>& lost,
                         const std::vector<RebuiltBytes>& rebuilt) {
  for (size_t index = 0; index < lost.size(); ++index) {
    Sha256 sha;
    sha.add(reinterpret_cast<const char*>(rebuilt[index].get()),
            static_cast<size_t>(view.size_of(lost[index])));
    Digest digest{};
    if (!sha.finish(digest) || !(digest == view.expected[static_cast<size_t>(lost[index] - 1)])) {
      print_err(
          "Fatal error, part %s as rebuilt from the recovery files does not match its "
          "checksum; the parts that remain are not those the recovery files were made from: "
          "copy the set again.\n",
          view.path_of(lost[index]).c_str());
      return false;
    }
  }
  return true;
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
// leaves the file behind; else once it is written, or when the run ends. Prints the failure and
// returns false.
bool write_private_copy(const std::string& path, const uint8_t* bytes, int64_t length,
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
    print_open_for_output_failed(path);
    return false;
  }
  const bool written = write_and_close(writing, bytes, length);
  if (written && !part.file.is_open()) {
    open_and_unname(path, part);  // a host that shares no file while it is written
  }
  platform::remove_if_interrupted("");
  if (!written) {
    print_write_failed(path);
    return false;
  }
  if (!part.file.is_open()) {
    print_open_for_input_failed(path);
    return false;
  }
  return true;
}

// Puts a rebuilt part where the join reads it: with -repair, back into the set; else in a file
// of the run's own, named in the current directory, which `part` keeps open for the join.
// Prints the failure and returns false.
bool place_rebuilt_part(bool repair, const SetView& view, const uint8_t* bytes,
                        PartRepair::RebuiltPart& part) {
  if (repair) {
    return write_back(view, part.number, bytes);
  }
  part.scratch_path =
      "sewpart-" + part_file_name(view.name, static_cast<int16_t>(part.number)) + ".tmp";
  return write_private_copy(part.scratch_path, bytes, view.size_of(part.number), part);
}

// The refusal of a set with more lost parts than usable recovery files.
void print_too_many_lost(int lost, int usable) {
  print_err(
      "Fatal error, %d parts of the set are missing or damaged and %d recovery files are "
      "usable; %d more recovery files of the set, or copies of the bad parts, are needed to "
      "rebuild it.\n",
      lost, usable, lost - usable);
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
  SetView view{nullptr, directory, set, {}};
  const RecoveryFile* chosen = choose_set(files, list, facts, view);
  std::vector<const RecoveryFile*> usable;
  for (const RecoveryFile& file : files) {
    if (chosen != nullptr && same_set(file, *chosen) && agrees_with_list(list, set, file)) {
      usable.push_back(&file);
    } else {
      print_of_another_set(progress, file);
    }
  }
  if (chosen == nullptr) {
    return Outcome::join;
  }
  const std::vector<int> lost = lost_parts(view, facts, progress);
  if (lost.empty()) {
    return Outcome::join;
  }
  const int lost_count = static_cast<int>(lost.size());
  const int usable_count = static_cast<int>(usable.size());
  if (lost_count > usable_count) {
    print_too_many_lost(lost_count, usable_count);
    return Outcome::failed;
  }
  if (settings.information && !settings.repair) {
    print_progress(progress,
                   "The set can be repaired: %d parts are missing or damaged, and %d recovery "
                   "files are usable (sewpart -repair writes the parts back)\n",
                   lost_count, usable_count);
    return Outcome::done;
  }
  std::vector<RebuiltBytes> bytes;
  if (!rebuild_lost_parts(view, usable, lost, bytes) || !rebuilt_parts_match(view, lost, bytes)) {
    return Outcome::failed;
  }
  const std::string sources = recovery_names(usable, lost.size());
  for (size_t index = 0; index < lost.size(); ++index) {
    rebuilt_.emplace_back();
    rebuilt_.back().number = lost[index];
    if (!place_rebuilt_part(settings.repair, view, bytes[index].get(), rebuilt_.back())) {
      return Outcome::failed;
    }
    bytes[index].reset();
    print_progress(progress, "%s %s from %s\n", settings.repair ? "Repaired" : "Rebuilt",
                   view.path_of(lost[index]).c_str(), sources.c_str());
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
