#include "part_repair.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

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

PartState check_part(const SetView& view, int number) {
  const std::string path = view.path_of(number);
  platform::File part = platform::File::open_for_reading(path);
  if (!part.is_open()) {
    return platform::nothing_at_path(path) ? PartState::missing : PartState::unopenable;
  }
  if (part.size() != view.size_of(number)) {
    return PartState::wrong_size;
  }
  char start[kMaxHeaderLength];
  const int64_t got = part.read(start, static_cast<int64_t>(kMaxHeaderLength));
  if (got < 0) {
    return PartState::unreadable;
  }
  const std::string header(take_header(std::string_view(start, static_cast<size_t>(got))));
  if (!header_fits(header, *view.set, number)) {
    return PartState::bad_header;
  }
  Digest digest{};
  if (!hash_whole_file(part, digest)) {
    return PartState::unreadable;
  }
  return digest == view.expected[static_cast<size_t>(number - 1)] ? PartState::whole
                                                                  : PartState::differs;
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
std::vector<int> lost_parts(const SetView& view, platform::ConsoleStream progress) {
  std::vector<int> lost;
  for (int number = 1; number <= view.set->part_count; ++number) {
    const PartState state = check_part(view, number);
    print_part_state(progress, view, number, state);
    if (state != PartState::whole) {
      lost.push_back(number);
    }
  }
  return lost;
}

// The digests the checksum list holds for every part, when it lists them all.
bool listed_digests(const SetChecksums& list, const SetView& view, std::vector<Digest>& digests) {
  for (int number = 1; number <= view.set->part_count; ++number) {
    const ListEntry* entry =
        find_listed(list.entries, part_file_name(view.name, static_cast<int16_t>(number)));
    if (entry == nullptr) {
      return false;
    }
    digests.push_back(entry->digest);
  }
  return true;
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
std::vector<int> usable_indexes(const RecoveryFiles& recovery) {
  std::vector<int> indexes;
  for (const RecoveryFile& file : recovery.files) {
    if (file.usable) {
      indexes.push_back(file.header.index - 1);
    }
  }
  return indexes;
}

const RecoveryFile* recovery_file_of_index(const RecoveryFiles& recovery, int index) {
  for (const RecoveryFile& file : recovery.files) {
    if (file.usable && file.header.index - 1 == index) {
      return &file;
    }
  }
  return nullptr;
}

// Rebuilds the lost parts in memory in one pass over the parts that remain and the recovery
// files the plan takes. Prints the failure and returns false.
bool rebuild_lost_parts(const SetView& view, const RecoveryFiles& recovery,
                        const std::vector<int>& lost, std::vector<RebuiltBytes>& rebuilt) {
  const RecoveryHeader& set = *view.set;
  const ErasureCodeResult made =
      make_erasure_code(set.part_count, set.recovery_count, static_cast<size_t>(set.part_size));
  std::vector<int> lost_indexes;
  for (const int number : lost) {
    lost_indexes.push_back(number - 1);
  }
  const RebuildPlanResult planned = plan_rebuild(made.code, lost_indexes, usable_indexes(recovery));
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
    const bool ok = source.kind == ShardKind::data
                        ? add_source(made.code, plan, position, view.path_of(source.index + 1), 0,
                                     view.size_of(source.index + 1), buffer.get(), outputs.data())
                        : add_source(made.code, plan, position,
                                     recovery_file_of_index(recovery, source.index)->path,
                                     recovery_file_of_index(recovery, source.index)->layout.payload,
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

// Writes `length` bytes to a new file at `path`. Prints the failure and returns false; no file
// stays behind then.
bool write_new_file(const std::string& path, const uint8_t* bytes, int64_t length) {
  bool name_taken = false;
  platform::File file = platform::File::create_new_for_writing(path, name_taken);
  if (!file.is_open()) {
    print_open_for_output_failed(path);
    return false;
  }
  const bool written = file.write(reinterpret_cast<const char*>(bytes), length) == length;
  if (!file.close() || !written) {
    platform::remove_file(path);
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
  if (!checked || !platform::rename_over(temporary_path, path)) {
    platform::remove_file(temporary_path);
    print_write_failed(path);
    return false;
  }
  return true;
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
    if (!part.scratch_path.empty() && !part.removed) {
      platform::remove_file(part.scratch_path);
    }
  }
}

PartRepair::Outcome PartRepair::prepare(const JoinSettings& settings, const std::string& directory,
                                        const PartSetName& set, platform::ConsoleStream progress) {
  RecoveryFiles recovery = find_recovery_files(directory, set, progress);
  if (!recovery.described) {
    return Outcome::join;
  }
  SetView view{&recovery.set, directory, set, {}};
  SetChecksums list;
  if (!load_set_checksums(directory, set, list)) {
    return Outcome::failed;
  }
  const bool listed = list.found && listed_digests(list, view, view.expected);
  int usable = 0;
  if (!listed) {
    usable = check_recovery_files(recovery, nullptr, progress);
    if (usable == 0) {
      return Outcome::join;
    }
    for (const RecoveryFile& file : recovery.files) {
      if (file.usable) {
        view.expected = file.part_digests;
        break;
      }
    }
  }
  const std::vector<int> lost = lost_parts(view, progress);
  if (lost.empty()) {
    return Outcome::join;
  }
  if (listed) {
    usable = check_recovery_files(recovery, &view.expected, progress);
  }
  const int lost_count = static_cast<int>(lost.size());
  if (lost_count > usable) {
    print_too_many_lost(lost_count, usable);
    return Outcome::failed;
  }
  const std::string sources = usable_recovery_names(recovery, lost_count);
  if (settings.information && !settings.repair) {
    print_progress(progress,
                   "The set can be repaired: %d parts are missing or damaged, and %d recovery "
                   "files are usable (sewpart -repair writes the parts back)\n",
                   lost_count, usable);
    return Outcome::done;
  }
  std::vector<RebuiltBytes> bytes;
  if (!rebuild_lost_parts(view, recovery, lost, bytes) || !rebuilt_parts_match(view, lost, bytes)) {
    return Outcome::failed;
  }
  for (size_t index = 0; index < lost.size(); ++index) {
    const int number = lost[index];
    const std::string path = view.path_of(number);
    const std::string scratch =
        settings.repair ? std::string()
                        : "sewpart-" + part_file_name(set, static_cast<int16_t>(number)) + ".tmp";
    const bool placed = settings.repair
                            ? write_back(view, number, bytes[index].get())
                            : write_new_file(scratch, bytes[index].get(), view.size_of(number));
    if (!placed) {
      return Outcome::failed;
    }
    bytes[index].reset();
    if (!settings.repair) {
      rebuilt_.push_back({number, scratch, false});
    }
    print_progress(progress, "%s %s from %s\n", settings.repair ? "Repaired" : "Rebuilt",
                   path.c_str(), sources.c_str());
  }
  return Outcome::join;
}

platform::File PartRepair::open_part(int number, const std::string& path) {
  for (RebuiltPart& part : rebuilt_) {
    if (part.number == number) {
      platform::File file = platform::File::open_for_reading(part.scratch_path);
      // Where the host lets an open file lose its name, it goes at once; else at the end.
      part.removed = file.is_open() && platform::remove_file(part.scratch_path);
      return file;
    }
  }
  return platform::File::open_for_reading(path);
}
