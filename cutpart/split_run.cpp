#include "split_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/checksum_list.h"
#include "format/decimal.h"
#include "format/part_header.h"
#include "format/part_names.h"
#include "format/recovery_header.h"
#include "format/stored_name.h"
#include "host/platform.h"
#include "known_parts.h"
#include "part_01_count.h"
#include "part_layout.h"
#include "recovery_writer.h"
#include "run/console.h"
#include "run/path_prompt.h"
#include "run/run_messages.h"
#include "run/transfer.h"
#include "split_checksums.h"
#include "stale_list.h"

namespace {

// The refusal of a source that needs more parts than a set holds, with the -filesize values
// that fit it (a larger value would wrap in its 16-bit reading), or, when none does, the size
// of the largest set.
void print_too_many_parts(const std::string& source_path, int64_t part_count,
                          const std::string& name_field, int64_t source_size) {
  const int32_t file_size = smallest_file_size_that_fits(source_size, name_field);
  if (file_size > 0) {
    print_err(
        "Fatal error, %s would need %lld parts, more than the %d a set can hold; give "
        "-filesize a value from %ld to %ld.\n",
        source_path.c_str(), static_cast<long long>(part_count), kMaxParts,
        static_cast<long>(file_size), static_cast<long>(kLargestFileSizeK));
    return;
  }
  const int64_t largest = largest_source_in_one_set(int64_t{kLargestFileSizeK} * 1024, name_field);
  print_err(
      "Fatal error, %s would need %lld parts, more than the %d a set can hold, and it is larger "
      "than the largest set can hold (%lld bytes, at -filesize %ld); compress it or divide it "
      "into smaller files first.\n",
      source_path.c_str(), static_cast<long long>(part_count), kMaxParts,
      static_cast<long long>(largest), static_cast<long>(kLargestFileSizeK));
}

// The joiner takes the name field for the rebuilt file's name and refuses one that is not a
// plain file name: such a name is refused here, before any part is written. Prints the refusal
// and returns false.
bool name_field_is_plain(const std::string& source_path, const std::string& name_field) {
  const std::string shown = printable_name(name_field);
  switch (file_name_fault(name_field, platform::names_follow_windows_rules())) {
    case FileNameFault::none:
      return true;
    case FileNameFault::not_a_file_name:
      print_err(
          "Fatal error, %s leaves no file name for the part headers (\"%s\"); rename the file "
          "and split it again.\n",
          source_path.c_str(), shown.c_str());
      return false;
    case FileNameFault::control_character:
      print_err(
          "Fatal error, the name %s holds a control character, which the joiner refuses as a "
          "file name; rename the file and split it again.\n",
          shown.c_str());
      return false;
    case FileNameFault::device_name:
      print_err(
          "Fatal error, the name %s names a device on Windows, which the joiner refuses as a "
          "file name; rename the file and split it again.\n",
          shown.c_str());
      return false;
    case FileNameFault::trimmed_by_windows:
      print_err(
          "Fatal error, the name %s ends with a dot or a blank, which Windows drops from a file "
          "name; rename the file and split it again.\n",
          shown.c_str());
      return false;
  }
  return false;
}

// Checks that the set can be written and joined back, and works out its part count. Prints the
// refusal and returns 0 when it cannot.
int count_parts_or_refuse(const SplitSettings& settings, const std::string& name_field,
                          int64_t source_size) {
  if (!name_field_is_plain(settings.source_path, name_field)) {
    return 0;
  }
  const PartSetPlan plan = plan_part_set(source_size, settings.part_size, name_field);
  switch (plan.refusal) {
    case PartSetRefusal::none:
      return static_cast<int>(plan.part_count);
    case PartSetRefusal::name_not_storable:
      print_err(
          "Fatal error, the name %s cannot be stored in a part header (it holds '=' or '|'); "
          "rename the file and split it again.\n",
          name_field.c_str());
      return 0;
    case PartSetRefusal::no_room_for_data:
      print_err(
          "Fatal error, a file size of %ld bytes leaves no room for data; give -filesize a "
          "value from 1 to 32767.\n",
          static_cast<long>(settings.part_size));
      return 0;
    case PartSetRefusal::too_many_parts:
      print_too_many_parts(settings.source_path, plan.part_count, name_field, source_size);
      return 0;
    case PartSetRefusal::header_too_long:
      print_err(
          "Fatal error, the name %s is too long for a part header; rename the file to a "
          "shorter name and split it again.\n",
          name_field.c_str());
      return 0;
  }
  return 0;
}

// What a split carries from one step to the next.
struct SplitRun {
  explicit SplitRun(const SplitSettings& run_settings) : settings(run_settings) {}

  const SplitSettings& settings;
  platform::File source;
  int64_t source_size = 0;
  platform::FileIdentity source_id;
  platform::FileStamp source_stamp;  // as the split starts: a source changed during it is told
  SourceName names;                  // base name cut to six bytes
  std::string name_field;
  std::unique_ptr<char[]> buffer;
  int part_count = 0;
  std::string first_header;
  std::string output_directory;   // the prompt may change it between parts
  int64_t current_part_size = 0;  // the part being written, header included; lower for the last
  int64_t data_copied = 0;
  int64_t bytes_written = 0;
  KnownParts written;
  std::vector<std::string> directories_looked_at;  // for files of an earlier split
  PartCountPlace count_place;                      // part 01's count field, once part 01 is created
  std::unique_ptr<SplitChecksums> checksums;       // with -checksum
  std::unique_ptr<RecoveryWriter> recovery;        // with -recovery
};

// What opening the source tells the run.
enum class SourceOpening { to_split, fits_in_one_part, failed };

// Opens the source, tells the part size in use and measures the source. Prints the refusal, or
// that no split is needed.
SourceOpening open_source(SplitRun& run) {
  const std::string& source_path = run.settings.source_path;
  run.source = platform::File::open_for_reading(source_path);
  if (!run.source.is_open()) {
    print_open_for_input_failed(source_path);
    return SourceOpening::failed;
  }
  print_progress(platform::ConsoleStream::output, "Using file size of %ld bytes.\n",
                 static_cast<long>(run.settings.part_size));
  run.source_size = run.source.size();
  if (run.source_size < 0 || !run.source.stamp(run.source_stamp)) {
    print_open_for_input_failed(source_path);
    return SourceOpening::failed;
  }
  if (run.source_size <= run.settings.part_size) {
    print_err("No need to split file.\n");
    return SourceOpening::fits_in_one_part;
  }
  return SourceOpening::to_split;
}

// The file that stands at `path`, if there is one.
std::optional<platform::FileIdentity> file_standing_at(const std::string& path) {
  platform::FileIdentity id;
  if (!platform::identity_of_path(path, id)) {
    return std::nullopt;
  }
  return id;
}

// True, after the refusal, when a symbolic link to no file stands at the part path: the part
// would be created wherever it points, or not at all.
bool part_path_is_a_link_to_no_file(const std::string& part_path) {
  if (file_standing_at(part_path) || !platform::is_symbolic_link(part_path)) {
    return false;
  }
  print_err(
      "Fatal error, part file %s is a symbolic link to no file; remove the link or write the "
      "parts elsewhere with -path.\n",
      part_path.c_str());
  return true;
}

// A file the split writes: a part file, or the checksum list beside the parts.
enum class WrittenFile { part, checksum_list };

// Prints the refusal of a path whose file is also the part at `part_path` (a link joins them).
void print_one_file_with_a_part(WrittenFile kind, const std::string& path,
                                const std::string& part_path) {
  if (kind == WrittenFile::part) {
    print_err(
        "Fatal error, part files %s and %s are one file (a link joins the names); remove the "
        "link or write the parts elsewhere.\n",
        part_path.c_str(), path.c_str());
    return;
  }
  print_err(
      "Fatal error, checksum list %s and part file %s are one file (a link joins the "
      "names); remove the link or write the parts elsewhere.\n",
      path.c_str(), part_path.c_str());
}

// True when the file standing at `path` (a part's, or the checksum list's), if any, is neither
// the source nor one of `parts` (by file identity, so a link counts), and, for a part, when no
// symbolic link to no file stands there. Prints the refusal otherwise.
bool written_path_is_free(WrittenFile kind, const std::string& path,
                          const std::optional<platform::FileIdentity>& standing,
                          const platform::FileIdentity& source_id, const KnownParts& parts) {
  if (!standing) {
    return kind == WrittenFile::checksum_list || !part_path_is_a_link_to_no_file(path);
  }
  if (*standing == source_id) {
    print_err(
        "Fatal error, %s %s would overwrite the file being split; rename the file or write the "
        "parts elsewhere with -path.\n",
        kind == WrittenFile::part ? "part file" : "checksum list", path.c_str());
    return false;
  }
  if (const KnownPart* part = parts.find(*standing)) {
    print_one_file_with_a_part(kind, path, part->path);
    return false;
  }
  return true;
}

// The checksum list's path beside the parts in `directory`.
std::string checksum_list_path(const SplitRun& run, const std::string& directory) {
  return directory + checksum_list_name(run.names.set);
}

// Before a run that asks no questions writes its first part: checks every part path of the set
// against the source and against each other, so that a refusal leaves every file as it was.
// Prints the refusal and returns false on a clash.
bool part_paths_are_free(const SplitRun& run) {
  KnownParts standing_parts;
  for (int number = 1; number <= run.part_count; ++number) {
    const std::string path =
        part_path(run.settings.output_directory, run.names.set, static_cast<int16_t>(number));
    const std::optional<platform::FileIdentity> standing = file_standing_at(path);
    if (!written_path_is_free(WrittenFile::part, path, standing, run.source_id, standing_parts)) {
      return false;
    }
    if (standing) {
      standing_parts.add(path, *standing);
    }
  }
  if (!run.settings.checksum_list) {
    return true;
  }
  const std::string list_path = checksum_list_path(run, run.settings.output_directory);
  return written_path_is_free(WrittenFile::checksum_list, list_path, file_standing_at(list_path),
                              run.source_id, standing_parts);
}

// With -checksum: the list must not take the name of the file the set rebuilds (a source named
// REPORT.sha256), which the joiner would write over it; and a temporary list left by a stopped
// split beside the parts is found before any part is written (an interactive run learns the
// list's directory only at its last part). Prints the refusal and returns false.
bool checksum_list_can_be_written(const SplitRun& run) {
  const std::string list_name = checksum_list_name(run.names.set);
  if (list_name == run.name_field) {
    print_err(
        "Fatal error, the checksum list of the set would have the name of the file it rebuilds, "
        "%s; rename the file to another extension and split it again.\n",
        list_name.c_str());
    return false;
  }
  const std::string temporary_list =
      checksum_list_path(run, run.settings.output_directory) + std::string(kTemporaryListSuffix);
  if (run.settings.interactive || platform::nothing_at_path(temporary_list)) {
    return true;
  }
  print_err(
      "Fatal error, %s stands where the checksum list is written, left by a split that was "
      "stopped; remove it and split again.\n",
      temporary_list.c_str());
  return false;
}

// Part 01's header as the run writes it first. A run that asks no questions writes zeros in
// place of the count until every part is complete, so that a run stopped at any moment leaves a
// set the joiner refuses. An interactive run writes the count at once: part 01's disk may be
// gone by the end.
std::string first_header_as_written(const SplitRun& run) {
  std::string header = build_first_part_header(run.name_field, run.part_count);
  if (!run.settings.interactive) {
    const std::string zeros = unfinished_count_field(run.part_count);
    header.replace(count_field_offset(run.name_field.size()), zeros.size(), zeros);
  }
  return header;
}

// With -recovery, makes room for the recovery files, which take the parts' bytes as the
// checksum list's reader passes them. Prints the refusal and returns false.
bool start_recovery(SplitRun& run) {
  if (run.settings.recovery_count == 0) {
    return true;
  }
  run.recovery.reset(new RecoveryWriter);
  run.checksums->also_encode(run.recovery.get());
  return run.recovery->start(run.name_field, run.names.set, run.part_count, run.settings.part_size,
                             run.settings.recovery_count);
}

// Prepares the set before its first part is written: the transfer buffer, the part count (or
// the refusal of a set that could not be written or joined back), part 01's header, the
// source's identity and, in a run that asks no questions, every part path. Prints the refusal
// and returns false.
bool prepare_set(SplitRun& run) {
  run.names = decompose_source_name_for_parts(run.settings.source_path, platform::names_are_utf8());
  run.name_field = run.names.name_field();
  run.buffer = allocate_transfer_buffer(platform::ConsoleStream::output);
  if (!run.buffer) {
    return false;
  }
  run.part_count = count_parts_or_refuse(run.settings, run.name_field, run.source_size);
  if (run.part_count == 0) {
    return false;
  }
  run.first_header = first_header_as_written(run);
  if (!run.source.identity(run.source_id)) {
    print_open_for_input_failed(run.settings.source_path);
    return false;
  }
  if (!run.settings.interactive && !part_paths_are_free(run)) {
    return false;
  }
  if (run.settings.checksum_list && !checksum_list_can_be_written(run)) {
    return false;
  }
  if (run.settings.checksum_list) {
    run.checksums.reset(new SplitChecksums);
    if (!start_recovery(run)) {
      return false;
    }
  }
  run.output_directory = run.settings.output_directory;
  run.current_part_size = run.settings.part_size;
  return true;
}

// Opens the part file at `path` without emptying it, and checks what was opened: a file that is
// the source or a part of this run (by its identity, so a link counts, even one made after the
// checks by name) is refused untouched. Only then is it emptied and recorded among the parts of
// this run. Prints the failure and returns false.
bool create_part(SplitRun& run, const std::string& path, platform::File& part) {
  if (part_path_is_a_link_to_no_file(path)) {
    return false;
  }
  part = platform::File::open_part_for_writing_without_truncating(path);
  if (!part.is_open()) {
    print_open_for_output_failed(path);
    return false;
  }
  // A device may have no identity to tell (Windows gives none for some): it is neither the
  // source nor a part, which are files.
  platform::FileIdentity part_id;
  const bool identity_known = part.identity(part_id);
  if (identity_known &&
      !written_path_is_free(WrittenFile::part, path, part_id, run.source_id, run.written)) {
    return false;
  }
  if (!part.truncate()) {
    print_open_for_output_failed(path);
    return false;
  }
  if (identity_known) {
    run.written.add(path, part_id);
  }
  return true;
}

// The header that part `number` holds once the set is whole: part 01's with its count, which a
// run that asks no questions writes over the zeros only at the end; the header written for any
// other part. The checksum list gives the parts as they are then.
std::string header_of_the_whole_set(const SplitRun& run, int16_t number,
                                    const std::string& written) {
  return number == 1 ? build_first_part_header(run.name_field, run.part_count) : written;
}

// Moves the slice of part `number` from the source into the part, after its header: with
// -checksum through the hashing buffers, whose bytes are the ones hashed, else by the host's own
// copy where it has one.
TransferResult copy_slice(SplitRun& run, int16_t number, platform::File& part,
                          const std::string& header) {
  const int64_t count = run.current_part_size - static_cast<int64_t>(header.size());
  if (!run.checksums) {
    return transfer(run.source, part, count, run.buffer.get());
  }
  run.checksums->start_part(part_file_name(run.names.set, number),
                            header_of_the_whole_set(run, number, header));
  return run.checksums->copy_hashed(run.source, part, count);
}

// Writes the header and the data of one part (run.current_part_size bytes in all), closes it, and
// prints the failure if there is one. False when the part was not written in full.
bool write_part_data(SplitRun& run, int16_t number, platform::File& part, const std::string& path,
                     const std::string& header) {
  const int64_t header_length = static_cast<int64_t>(header.size());
  TransferResult copy;
  copy.fell_short = part.write(header.data(), header_length) < header_length;
  if (!copy.fell_short) {
    copy = copy_slice(run, number, part, header);
    run.data_copied += copy.moved;
  }
  const bool closed = part.close();
  if (copy.read_failed) {
    print_read_failed(run.settings.source_path);
    return false;
  }
  if (!copy.complete() || !closed) {
    print_write_failed(path);
    return false;
  }
  return true;
}

// Notes where part 01's count field stands, so that the run can write it or put zeros back.
void remember_count_place(SplitRun& run, const std::string& path, const platform::File& part) {
  PartCountPlace& place = run.count_place;
  place.part_written = part.identity(place.part_id);
  place.part_path = path;
  place.offset = count_field_offset(run.name_field.size());
}

// A checksum list left in `directory` by an earlier split of this set name no longer describes
// the parts and would make the joiner refuse them, so it is removed, and the console says so. A
// run with -checksum that asks no questions writes its own list over it at the end. Prints the
// failure and returns false when it cannot be removed.
bool no_stale_list_in(const SplitRun& run, const std::string& directory) {
  if (run.settings.checksum_list && !run.settings.interactive) {
    return true;
  }
  const std::string list_path = checksum_list_path(run, directory);
  switch (remove_stale_list(list_path, run.source_id)) {
    case StaleFile::none:
      return true;
    case StaleFile::removed:
      print_progress(platform::ConsoleStream::output,
                     "Removed %s, the checksum list of an earlier split of this name.\n",
                     list_path.c_str());
      return true;
    case StaleFile::kept:
      print_err(
          "Fatal error, %s, the checksum list of an earlier split of this name, cannot be "
          "removed, and the joiner would refuse the new set by it; remove it and split again.\n",
          list_path.c_str());
      return false;
  }
  return false;
}

// Recovery files left in `directory` by an earlier split of this set name would let the joiner
// rebuild that split's parts in place of this one's, so every one of them is removed, and the
// console says so; a run with -recovery puts its own in place at the end. Prints the failure and
// returns false when one cannot be removed.
bool no_stale_recovery_files_in(const SplitRun& run, const std::string& directory) {
  for (int index = 1; index <= kMaxRecoveryFiles; ++index) {
    const std::string path = directory + recovery_file_name(run.names.set, index);
    switch (remove_stale_recovery_file(path, run.source_id)) {
      case StaleFile::none:
        break;
      case StaleFile::removed:
        print_progress(platform::ConsoleStream::output,
                       "Removed %s, a recovery file of an earlier split of this name.\n",
                       path.c_str());
        break;
      case StaleFile::kept:
        print_err(
            "Fatal error, %s, a recovery file of an earlier split of this name, cannot be "
            "removed, and the joiner could rebuild the earlier set from it; remove it and split "
            "again.\n",
            path.c_str());
        return false;
    }
  }
  return true;
}

// Before the first part written in a directory: removes what an earlier split of this set name
// left there and the new parts would not match. Prints the failure and returns false.
bool no_stale_files_in(SplitRun& run, const std::string& directory) {
  std::vector<std::string>& looked = run.directories_looked_at;
  if (std::find(looked.begin(), looked.end(), directory) != looked.end()) {
    return true;
  }
  looked.push_back(directory);
  return no_stale_list_in(run, directory) && no_stale_recovery_files_in(run, directory);
}

// Writes part `number`: asks for its directory when interactive, refuses a path that names the
// source or a part of this run, creates the part, then writes its header and its slice of the
// source. Prints the failure and returns false when the part was not written in full.
bool write_part(SplitRun& run, int16_t number) {
  std::string path;
  platform::File part;
  if (!locate_part(run.names.set, number, run.settings.interactive, platform::ConsoleStream::output,
                   run.output_directory, path) ||
      !no_stale_files_in(run, run.output_directory) || !create_part(run, path, part)) {
    return false;
  }
  if (number == 1) {
    remember_count_place(run, path, part);
  }
  print_progress(platform::ConsoleStream::output, "Writing data to %s\n", path.c_str());

  const std::string header =
      number == 1 ? run.first_header
                  : build_continuation_header(run.name_field, part_number_text(number));
  const int64_t remaining = run.source_size - run.data_copied;
  if (remaining + static_cast<int64_t>(header.size()) < run.current_part_size) {
    run.current_part_size = remaining + static_cast<int64_t>(header.size());
  }
  if (!write_part_data(run, number, part, path, header)) {
    return false;
  }
  run.bytes_written += run.current_part_size;
  return true;
}

// True when no recovery file's path beside the list names the source or a part of the set.
// Prints the refusal otherwise.
bool recovery_paths_are_free(const SplitRun& run) {
  for (int index = 1; index <= run.settings.recovery_count; ++index) {
    const std::string path = run.output_directory + recovery_file_name(run.names.set, index);
    const std::optional<platform::FileIdentity> standing = file_standing_at(path);
    if (standing && (*standing == run.source_id || run.written.find(*standing) != nullptr)) {
      print_err(
          "Fatal error, recovery file %s would overwrite the file being split or one of its "
          "parts; rename the file or write the parts elsewhere with -path.\n",
          path.c_str());
      return false;
    }
  }
  return true;
}

// With -checksum, writes the checksum list beside the last part, once every part is complete.
// Prints the failure and returns false.
bool write_checksum_list(SplitRun& run, std::string& list_path) {
  if (!run.checksums) {
    return true;
  }
  list_path = checksum_list_path(run, run.output_directory);
  return written_path_is_free(WrittenFile::checksum_list, list_path, file_standing_at(list_path),
                              run.source_id, run.written) &&
         recovery_paths_are_free(run) && run.checksums->write_list(list_path, run.name_field);
}

// Writes every part of the set, one after the other. Prints the failure and returns false at
// the first part that was not written in full.
bool write_parts(SplitRun& run, int16_t& parts_written) {
  while (run.source_size - run.data_copied > 0) {
    if (!write_part(run, ++parts_written)) {
      return false;
    }
  }
  return true;
}

// The parts are a copy of the source only if it did not change while they were written: its size
// and time of last change must be those it had at the start. Prints the refusal and returns false.
bool source_did_not_change(const SplitRun& run) {
  platform::FileStamp now;
  if (run.source.stamp(now) && now == run.source_stamp) {
    return true;
  }
  print_err(
      "Fatal error, %s changed while it was being split (its size or time of change is not what "
      "it was); the parts are not a copy of it: split it again once nothing writes to it.\n",
      run.settings.source_path.c_str());
  return false;
}

// Once every part is complete and closed, a run that asks no questions writes the part count
// over the zeros in part 01: only now does the set join. Prints the failure and returns false.
bool write_part_count(const SplitRun& run) {
  if (run.settings.interactive) {
    return true;
  }
  if (!write_count_field(run.count_place, std::to_string(run.part_count))) {
    print_write_failed(run.count_place.part_path);
    return false;
  }
  return true;
}

// After a fatal error, puts zeros back in part 01's count field when part 01 can still be
// reached, so that the parts left behind do not join as a set. Nothing more can be done when
// it cannot: the error has been told already.
void mark_set_unfinished(const SplitRun& run) {
  (void)write_count_field(run.count_place, unfinished_count_field(run.part_count));
}

// The summary's line on the recovery files beside the list, if any. False when it could not
// be shown.
bool print_recovery_files_written(int recovery_count, const std::string& list_path,
                                  const PartSetName& set) {
  const std::string directory = list_path.substr(0, last_component_start(list_path));
  const std::string first = directory + recovery_file_name(set, 1);
  if (recovery_count == 0) {
    return true;
  }
  if (recovery_count == 1) {
    return print_err("Recovery file written to %s\n", first.c_str());
  }
  return print_err("Recovery files written to %s to %s\n", first.c_str(),
                   (directory + recovery_file_name(set, recovery_count)).c_str());
}

// The summary and the closing hint, which tell that the split succeeded. A run that cannot show
// them says so, since without them the parts would pass for a failed run's.
void print_summary(int64_t bytes_written, int part_count, const PartSetName& set,
                   const std::string& list_path, int recovery_count) {
  const std::string first_part = part_file_name(set, 1);
  // The summary's words are fixed text: "files" comes as an argument of the format, and the
  // blank before the line end of the hint belongs to the hint.
  if (print_err("%lld bytes written to %d %s.\n", static_cast<long long>(bytes_written), part_count,
                "files") &&
      (list_path.empty() || print_err("Checksum list written to %s\n", list_path.c_str())) &&
      print_recovery_files_written(recovery_count, list_path, set) &&
      print_err("Use : sewpart %s \nto restore file.\n", first_part.c_str())) {
    return;
  }
  print_err(
      "Fatal error, the summary could not be written to standard error; the %d parts are "
      "complete: check them with sewpart -info %s\n",
      part_count, first_part.c_str());
}

// A -filesize value that its 16-bit reading changes (97656 becomes 32120, 100000 a negative
// size) is used as read; one line tells the user what it became.
void note_wrapped_file_size(const SplitSettings& settings) {
  const std::string& given = settings.file_size_text;
  const int16_t read = read_decimal_low_16_bits(given);
  if (read_decimal_unreduced(given) == read) {
    return;
  }
  print_err("Note: -filesize %s is read as %d K (its low 16 bits); a part is at most %ld K.\n",
            given.c_str(), static_cast<int>(read), static_cast<long>(kLargestFileSizeK));
}

}  // namespace

RunOutcome run_split(const SplitSettings& settings) {
  note_wrapped_file_size(settings);
  SplitRun run(settings);
  switch (open_source(run)) {
    case SourceOpening::failed:
      return RunOutcome::refused;
    case SourceOpening::fits_in_one_part:
      return RunOutcome::not_needed;
    case SourceOpening::to_split:
      break;
  }
  if (!prepare_set(run)) {
    return RunOutcome::refused;
  }
  run.source.advise_sequential_read();
  int16_t parts_written = 0;
  if (!write_parts(run, parts_written) || !source_did_not_change(run) || !write_part_count(run)) {
    mark_set_unfinished(run);
    return RunOutcome::refused;
  }
  run.source.close();
  run.buffer.reset();
  std::string list_path;
  if (!write_checksum_list(run, list_path)) {
    mark_set_unfinished(run);
    return RunOutcome::refused;
  }
  print_summary(run.bytes_written, parts_written, run.names.set, list_path,
                run.settings.recovery_count);
  return RunOutcome::done;
}
