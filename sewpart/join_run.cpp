#include "join_run.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/part_header.h"
#include "format/part_names.h"
#include "format/set_rules.h"
#include "format/stored_name.h"
#include "hashing_copy.h"
#include "host/platform.h"
#include "interactive_repair.h"
#include "part_repair.h"
#include "rebuilt_file.h"
#include "run/console.h"
#include "run/path_prompt.h"
#include "run/run_messages.h"
#include "run/transfer.h"
#include "set_verification.h"

namespace {

// What the run knows of the set once part 01 has been checked.
struct PartSet {
  PartSetName name;              // base name and part extension, from part 01's path
  FirstPartHeader first_header;  // name field, part count, header length
  std::string output_filename;
  std::string shown_output_filename;  // as printed: a name from part 01 with its control bytes
                                      // escaped
  int64_t first_part_size = 0;        // part 01's size, header included
};

// One part of the set, open for reading.
struct OpenPart {
  platform::File file;
  // The part's path as messages show it, composed from the part directory. Later parts are
  // opened by it; part 01 was opened by the path given, which this name only shows.
  std::string shown_name;
  size_t header_length = 0;
  int64_t size = 0;  // the whole file, header included
  int64_t data_size() const { return size - static_cast<int64_t>(header_length); }
};

// What the joiner keeps of a part between its check and its copy, when it checks every part
// before the output is touched: the part is closed meanwhile (a set of 32767 parts would need
// more open files than a process may hold), and when it is opened again for its copy, its
// identity and its size must be those it had at the check, so that a part replaced or changed
// in between is never joined. Its path is composed again from its number.
struct CheckedPart {
  platform::FileIdentity id;
  int64_t size = 0;  // the whole file, header included
  uint16_t header_length = 0;
  bool id_known = false;  // the host told the identity at the check
};

// A directory parts were read from, and the first part read from it. A run that asks questions
// may read its parts from several (one disk after another); any other reads them from one.
struct PartDirectory {
  int first_number = 1;
  std::string directory;
};

// What a join, or a report, carries from one part to the next.
struct JoinRun {
  explicit JoinRun(const JoinSettings& run_settings) : settings(run_settings) {}

  const JoinSettings& settings;
  PartSet set;
  std::string part_directory;  // where the parts are read from; the prompt may change it
                               // between parts
  platform::ConsoleStream progress = platform::ConsoleStream::output;
  std::unique_ptr<char[]> buffer;
  OpenPart first_part;  // open from its check until the output is opened, or to its report
  std::vector<CheckedPart> checked;  // part 01 first; every part in a run that asks no questions
  std::vector<PartDirectory> part_directories;  // in the order of the parts
  RebuiltFile output;
  // The identity of the file that stands at the output path, when one does: no part may be
  // that file.
  bool output_id_known = false;
  platform::FileIdentity output_id;
  int64_t bytes_written = 0;
  SetChecksums checksums;  // the set's list, when one stands beside its parts
  // The part directories where the list was looked for.
  std::vector<std::string> list_looked_for_in;
  // With a list (or, in an interactive run, where one may still be found beside a later part):
  // the parts are read once, and hashed from the bytes written.
  std::unique_ptr<HashingCopy> hashing;
  PartVerdicts verdicts;  // the parts hashed, judged by the list
  PartRepair repair;      // the parts rebuilt from the set's recovery files
  // An interactive join's recovery files, and the parts it lost and goes on without.
  InteractiveRepair interactive_repair;
};

// Reads the start of a part file and takes its header from it. False when the file cannot be
// read (a file that is shorter than a header is not a failure: it gives a short header).
bool read_header_bytes(platform::File& part, std::string& header) {
  char start[kMaxHeaderLength];
  const int64_t got = part.read(start, static_cast<int64_t>(kMaxHeaderLength));
  if (got < 0) {
    return false;
  }
  header = std::string(take_header(std::string_view(start, static_cast<size_t>(got))));
  return true;
}

void print_would_overwrite_part(const PartSet& set, const std::string& part_path) {
  print_err(
      "Fatal error, output file %s would overwrite the part %s; name another output file with "
      "-filename.\n",
      set.shown_output_filename.c_str(), part_path.c_str());
}

// Opens part 01 under the path given on the command line and checks its header; it becomes the
// run's first part. Prints the refusal and returns false when it is not the first part of a
// set.
bool open_first_part(JoinRun& run) {
  const std::string& path = run.settings.first_part_path;
  OpenPart first;
  first.file = run.repair.open_part(1, path);
  if (!first.file.is_open()) {
    print_open_for_input_failed(path);
    return false;
  }
  std::string header;
  if (!read_header_bytes(first.file, header)) {
    print_read_failed(path);
    return false;
  }
  if (check_first_part_header(header, run.set.first_header) != FirstHeaderCheck::ok) {
    print_err("Fatal error, no split header in file %s\n", path.c_str());
    return false;
  }
  first.header_length = run.set.first_header.length;
  first.size = first.file.size();
  if (first.size < 0) {
    print_open_for_input_failed(path);
    return false;
  }
  run.set.first_part_size = first.size;
  run.first_part = std::move(first);
  return true;
}

// A split that has not finished (or that failed) leaves zeros in part 01's count field; a set
// holds 1 to 32767 parts. The count is judged as written, before the 16-bit reduction, so
// that 65537 is not taken for 1. Prints the refusal and returns false for any other count.
bool part_count_is_possible(const PartSet& set, const std::string& first_part_path) {
  const long long count = static_cast<long long>(set.first_header.written_part_count);
  switch (check_part_count(set.first_header)) {
    case PartCountCheck::ok:
      return true;
    case PartCountCheck::more_than_a_set_holds:
      print_err(
          "Fatal error, %s announces %lld parts, more than the %d a set can hold; it cannot be "
          "joined.\n",
          first_part_path.c_str(), count, kMaxParts);
      return false;
    case PartCountCheck::split_unfinished:
      print_err("Fatal error, %s is from a split that did not finish; cut the file again.\n",
                first_part_path.c_str());
      return false;
    case PartCountCheck::fewer_than_one:
      print_err(
          "Fatal error, %s announces %lld parts, but a set holds at least 1; its header is "
          "damaged and the set cannot be joined.\n",
          first_part_path.c_str(), count);
      return false;
  }
  return false;
}

// The splitter writes part 01 of a set of two or more parts exactly as long as the part size,
// which is a whole number of K from 1 K to 32767 K: a part 01 of another size was cut short or
// grown on its way. Prints the refusal and returns false for such a part.
bool first_part_has_a_part_size(const PartSet& set, const std::string& first_part_path) {
  const int64_t size = set.first_part_size;
  if (check_first_part_size(set.first_header.part_count, size) == PartSizeCheck::ok) {
    return true;
  }
  print_err(
      "Fatal error, part %s is %lld bytes long, but part 01 of a set of %d parts is a whole "
      "number of K, from 1024 to %lld bytes; copy that part again from the set.\n",
      first_part_path.c_str(), static_cast<long long>(size),
      static_cast<int>(set.first_header.part_count),
      static_cast<long long>(int64_t{kLargestFileSizeK} * 1024));
  return false;
}

// The splitter writes every part but the last exactly as long as part 01, and the last no
// longer: a part that breaks this was cut short or grown on its way. Prints the refusal and
// returns false for such a part. Sets of one part have nothing to compare.
bool part_has_the_size_of_its_set(const PartSet& set, int16_t number, const OpenPart& part) {
  const long long size = static_cast<long long>(part.size);
  const long long first_size = static_cast<long long>(set.first_part_size);
  switch (check_part_size(set.first_header.part_count, set.first_part_size, number, part.size)) {
    case PartSizeCheck::ok:
    case PartSizeCheck::not_a_part_size:
      return true;
    case PartSizeCheck::not_the_first_size:
      print_err(
          "Fatal error, part %s is %lld bytes long where it should be %lld bytes, the size of "
          "part 01; copy that part again from the set.\n",
          part.shown_name.c_str(), size, first_size);
      return false;
    case PartSizeCheck::longer_than_first:
      print_err(
          "Fatal error, part %s is %lld bytes long where the last part should be at most %lld "
          "bytes, the size of part 01; copy that part again from the set.\n",
          part.shown_name.c_str(), size, first_size);
      return false;
  }
  return false;
}

// Prints why the header of a part does not place it at this place in the set.
void print_header_refusal(ContinuationHeaderCheck check, const OpenPart& part) {
  switch (check) {
    case ContinuationHeaderCheck::ok:
      return;
    case ContinuationHeaderCheck::bad_header:
      print_err("Fatal error, bad header in file %s\n", part.shown_name.c_str());
      return;
    case ContinuationHeaderCheck::name_mismatch:
      print_err("Fatal error, split file %s does not match.\n", part.shown_name.c_str());
      return;
    case ContinuationHeaderCheck::incorrect_part:
      print_err("Fatal error, incorrect part.\n");
      return;
  }
}

// True when the part is not the file that stands at the output path, if any. Prints the
// refusal otherwise.
bool part_is_not_the_output(const JoinRun& run, const OpenPart& part) {
  platform::FileIdentity part_id;
  if (run.output_id_known && part.file.identity(part_id) && part_id == run.output_id) {
    print_would_overwrite_part(run.set, part.shown_name);
    return false;
  }
  return true;
}

// Notes that part `number` was found in the run's part directory.
void note_part_directory(JoinRun& run, int number) {
  std::vector<PartDirectory>& places = run.part_directories;
  if (places.empty() || places.back().directory != run.part_directory) {
    places.push_back({number, run.part_directory});
  }
}

bool number_before(int number, const PartDirectory& place) {
  return number < place.first_number;
}

// The path of part `number` as messages show it, composed from the directory it was found in
// (the run's part directory for a part not found yet).
std::string shown_part_path(const JoinRun& run, int number) {
  const std::vector<PartDirectory>& places = run.part_directories;
  const auto after = std::upper_bound(places.begin(), places.end(), number, number_before);
  const std::string& directory =
      after == places.begin() ? run.part_directory : std::prev(after)->directory;
  return part_path(directory, run.set.name, static_cast<int16_t>(number));
}

// The set as its checksum list must know it.
SetForList set_for_list(const JoinRun& run) {
  return {run.set.first_header.name_field, printable_name(run.set.first_header.name_field),
          run.settings.first_part_path, run.set.name};
}

// Looks for the set's checksum list in the part directory, unless it was found already or
// looked for there: the list travels with its set, and after an interactive split it is on the
// last disk. A list found is checked to be the set's own. Prints the refusal and returns false.
bool look_for_checksum_list(JoinRun& run) {
  std::vector<std::string>& looked = run.list_looked_for_in;
  if (run.checksums.found ||
      std::find(looked.begin(), looked.end(), run.part_directory) != looked.end()) {
    return true;
  }
  looked.push_back(run.part_directory);
  return load_set_checksums(run.part_directory, run.set.name, run.checksums) &&
         (!run.checksums.found || list_is_of_this_set(run.checksums, set_for_list(run)));
}

// Finds the path of part `number` (2 and on) in the part directory, asking for the directory
// first when the run is interactive, and looks there for the set's checksum list and, in an
// interactive join, its recovery files. Prints the refusal and returns false.
bool find_part(JoinRun& run, int16_t number, OpenPart& part) {
  if (!locate_part(run.set.name, number, run.settings.interactive, run.progress, run.part_directory,
                   part.shown_name) ||
      !look_for_checksum_list(run)) {
    return false;
  }
  if (run.settings.interactive && !run.settings.information &&
      !run.interactive_repair.look_in(run.part_directory, run.set.name, run.progress)) {
    return false;
  }
  note_part_directory(run, number);
  return true;
}

// What opening a part found came to: the part opened with its own header, or why it cannot be
// used; refused when the run cannot go on (told).
struct PartOpening {
  bool refused = false;
  PartState state = PartState::whole;
  ContinuationHeaderCheck header = ContinuationHeaderCheck::ok;
};

// Opens part `number` (2 and on) at the path found and checks its header, printing nothing but
// the refusal of a part that is the output file.
PartOpening open_found_part(JoinRun& run, int16_t number, OpenPart& part) {
  PartOpening opening;
  part.file = run.repair.open_part(number, part.shown_name);
  if (!part.file.is_open()) {
    opening.state =
        platform::nothing_at_path(part.shown_name) ? PartState::missing : PartState::unopenable;
    return opening;
  }
  if (!part_is_not_the_output(run, part)) {
    opening.refused = true;
    return opening;
  }
  std::string header;
  if (!read_header_bytes(part.file, header)) {
    opening.state = PartState::unreadable;
    return opening;
  }
  opening.header = check_continuation_header(header, run.set.first_header.name_field, number,
                                             part.header_length);
  if (opening.header != ContinuationHeaderCheck::ok) {
    opening.state = PartState::bad_header;
    return opening;
  }
  part.size = part.file.size();
  if (part.size < 0) {
    opening.state = PartState::unopenable;
  }
  return opening;
}

// Prints why a part could not be opened as a part of the set.
void print_opening_refusal(const OpenPart& part, const PartOpening& opening) {
  switch (opening.state) {
    case PartState::unreadable:
      print_read_failed(part.shown_name);
      return;
    case PartState::bad_header:
      print_header_refusal(opening.header, part);
      return;
    default:
      print_open_for_input_failed(part.shown_name);
      return;
  }
}

// Opens part `number` (2 and on) and checks its header: finds its path in the part directory,
// asking for the directory first when the run is interactive, and refuses a part that is the
// output file. Prints the refusal and returns false when the part cannot be used.
bool open_part(JoinRun& run, int16_t number, OpenPart& part) {
  if (!find_part(run, number, part)) {
    return false;
  }
  const PartOpening opening = open_found_part(run, number, part);
  if (!opening.refused && opening.state != PartState::whole) {
    print_opening_refusal(part, opening);
  }
  return !opening.refused && opening.state == PartState::whole;
}

// What the run keeps of a part it has checked and closes until its copy.
CheckedPart checked_part_of(const OpenPart& part) {
  CheckedPart checked;
  checked.id_known = part.file.identity(checked.id);
  checked.size = part.size;
  checked.header_length = static_cast<uint16_t>(part.header_length);
  return checked;
}

// True when a part opened again is the file that was checked: the same identity (when the host
// tells it) and the same size. A part that was replaced, or that grew or shrank, since its
// check is another part than the one checked.
bool is_the_part_checked(const CheckedPart& checked, const OpenPart& part) {
  platform::FileIdentity id;
  if (checked.id_known && !(part.file.identity(id) && id == checked.id)) {
    return false;
  }
  return part.size == checked.size;
}

// Opens part `number` again for its copy, under the path it was checked at (part 01 under the
// path given on the command line), and checks that it is still the file that was checked.
// Prints the refusal and returns false.
bool reopen_checked_part(JoinRun& run, int16_t number, OpenPart& part) {
  const CheckedPart& checked = run.checked[static_cast<size_t>(number - 1)];
  part.shown_name = shown_part_path(run, number);
  const std::string& opened_path = number == 1 ? run.settings.first_part_path : part.shown_name;
  part.file = run.repair.open_part(number, opened_path);
  if (!part.file.is_open()) {
    print_open_for_input_failed(opened_path);
    return false;
  }
  part.header_length = checked.header_length;
  part.size = part.file.size();
  if (!is_the_part_checked(checked, part)) {
    print_err(
        "Fatal error, part %s was replaced or changed after it was checked; leave the parts "
        "as they are while sewpart runs, and join them again.\n",
        opened_path.c_str());
    return false;
  }
  return true;
}

// True when an existing regular file at the output path begins with a header of this set: it
// is a part of the set (a copy or a link of one), which replacing it would destroy.
bool output_holds_a_part(const PartSet& set) {
  if (!platform::is_regular_file(set.output_filename)) {
    return false;
  }
  platform::File existing = platform::File::open_for_reading(set.output_filename);
  std::string header;
  return existing.is_open() && read_header_bytes(existing, header) &&
         header_names_set(header, set.first_header.name_field);
}

// The part as the list names it, and as it is printed.
PartToCheck part_to_check(const JoinRun& run, int16_t number, OpenPart& part) {
  return {&part.file, part.shown_name, part_file_name(run.set.name, number)};
}

// The report's line on the checksum list: its name, or that there is none.
void print_checksum_list_line(const SetChecksums& checksums) {
  if (checksums.found) {
    print_out("    Checksum list is %s\n", checksums.path.c_str());
  } else {
    print_out("    No checksum list %s: the data of the parts are not checked\n",
              checksums.path.c_str());
  }
}

// What checking the part against the set's checksum list came to; a match when there is no list.
PartVerdict checksum_verdict(const JoinRun& run, int16_t number, OpenPart& part) {
  if (!run.checksums.found) {
    return PartVerdict::matches;
  }
  return check_part_checksum(run.checksums, part_to_check(run, number, part));
}

// Reads a part whole for the report, hashing it, and judges its digest by the list, when there
// is one by now.
PartVerdict hashed_verdict(JoinRun& run, int16_t number, OpenPart& part) {
  const TransferResult read = run.hashing->copy_part(
      part.file, static_cast<int64_t>(part.header_length), part.size, nullptr);
  Digest digest;
  if (read.read_failed) {
    return PartVerdict::read_failed;
  }
  if (!run.hashing->last_part_digest(digest)) {
    return PartVerdict::library_failed;
  }
  if (!run.checksums.found) {
    return PartVerdict::matches;
  }
  return verdict_for_digest(run.checksums, part_file_name(run.set.name, number), digest);
}

// The report's line on one part: its data size and, with a list, that its checksum matches.
// A part that does not match ends its line without saying so, and its refusal follows.
PartVerdict report_part(JoinRun& run, int16_t number, OpenPart& part) {
  const bool checked = run.checksums.found;
  print_out("    %s...%lld bytes", part.shown_name.c_str(),
            static_cast<long long>(part.data_size()));
  const PartVerdict verdict =
      run.hashing ? hashed_verdict(run, number, part) : PartVerdict::matches;
  if (checked && verdict == PartVerdict::matches) {
    print_out(", checksum matches");
  }
  print_out("\n");
  print_part_refusal(run.checksums, part_to_check(run, number, part), verdict);
  return verdict;
}

// The parts read so far, closed by now, by their place in the set: their paths and list names.
PartAt parts_read(const JoinRun& run) {
  return [&run](size_t index) {
    const int number = static_cast<int>(index) + 1;
    return PartToCheck{nullptr, shown_part_path(run, number),
                       part_file_name(run.set.name, static_cast<int16_t>(number))};
  };
}

// Starts hashing the parts as they are read: each part's digest is judged by the list as soon
// as it is finished (or kept until a list is found beside a later part).
void start_hashing(JoinRun& run) {
  run.hashing.reset(new HashingCopy([&run](const Digest& digest) {
    run.verdicts.add(run.checksums, digest);
    if (run.settings.interactive) {
      run.interactive_repair.take_digest(digest);
    }
  }));
}

// The digest of the parts' data end to end, once the hashing is done. Prints
// the failure and returns false when the cryptographic library failed.
struct WrittenDigests {
  bool computed = false;
  Digest rebuilt{};
};

bool finish_hashing(JoinRun& run, WrittenDigests& written) {
  written.computed = run.hashing->finish(written.rebuilt);
  if (!written.computed) {
    print_hashing_failed(run.set.shown_output_filename);
  }
  return written.computed;
}

// The end of a report with a list: the parts read before the list was found (an interactive
// run finds it beside a later part) are judged now, a list that no part matches is told, and
// the rebuilt file's line says whether the data of the parts end to end match it. Prints every
// refusal and returns false.
bool report_rebuilt_file(JoinRun& run, size_t parts_before_list) {
  WrittenDigests written;
  if (!finish_hashing(run, written)) {
    return false;
  }
  if (!run.checksums.found) {
    return true;
  }
  const PartAt part_at = parts_read(run);
  bool every_part_matches = true;
  for (size_t index = 0; index < run.verdicts.size(); ++index) {
    const PartVerdict verdict = run.verdicts.at(index);
    if (index < parts_before_list && verdict != PartVerdict::matches) {
      print_part_refusal(run.checksums, part_at(index), verdict);
    }
    every_part_matches = every_part_matches && verdict == PartVerdict::matches;
  }
  const bool rebuilt_matches = verdict_for_digest(run.checksums, run.set.first_header.name_field,
                                                  written.rebuilt) == PartVerdict::matches;
  print_out("    Rebuilt file %s%s\n", printable_name(run.set.first_header.name_field).c_str(),
            rebuilt_matches ? ", checksum matches" : "");
  if (!some_part_matches_list(run.checksums, set_for_list(run), run.verdicts)) {
    return false;
  }
  if (every_part_matches && !rebuilt_matches) {
    return rebuilt_file_matches(run.checksums, set_for_list(run), written.rebuilt);
  }
  return every_part_matches && rebuilt_matches;
}

// Holds standard output for a report that asks no questions, from its start to its end.
class ReportOutput {
 public:
  explicit ReportOutput(bool asks) : held_(!asks) { hold_standard_output(held_); }
  ~ReportOutput() {
    if (held_) {
      hold_standard_output(false);
    }
  }
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

 private:
  bool held_;
};

RunOutcome run_information(JoinRun& run) {
  const ReportOutput report_output(run.settings.interactive);
  const PartSet& set = run.set;
  print_out("%s", kJoinBanner);
  print_out("Information :\n\n");
  print_out("    Output filename is %s", set.shown_output_filename.c_str());
  print_out("\n");
  print_checksum_list_line(run.checksums);
  if (run.checksums.found || run.settings.interactive) {
    start_hashing(run);
  }
  bool list_seen = run.checksums.found;
  size_t parts_before_list = 0;
  bool every_part_matches = true;
  int64_t data_total = 0;
  // The count is kept as an int: a 16-bit one would wrap after part 32767.
  for (int count = 1; count <= set.first_header.part_count; ++count) {
    const int16_t number = static_cast<int16_t>(count);
    OpenPart part;
    if (number == 1) {
      part = std::move(run.first_part);
    } else if (!open_part(run, number, part)) {
      return RunOutcome::refused;
    }
    if (!list_seen && run.checksums.found) {
      list_seen = true;
      parts_before_list = static_cast<size_t>(number - 1);
    }
    const PartVerdict verdict = report_part(run, number, part);
    if (verdict == PartVerdict::read_failed || verdict == PartVerdict::library_failed ||
        !part_has_the_size_of_its_set(set, number, part)) {
      return RunOutcome::refused;
    }
    every_part_matches = every_part_matches && verdict == PartVerdict::matches;
    data_total += part.data_size();
    part.file.close();
  }
  if (run.hashing && !report_rebuilt_file(run, parts_before_list)) {
    every_part_matches = false;
  }
  print_out("\nTotal of %lld bytes contained in %d files.\n", static_cast<long long>(data_total),
            static_cast<int>(set.first_header.part_count));
  if (!report_reached_standard_output()) {
    return RunOutcome::refused;
  }
  return every_part_matches ? RunOutcome::done : RunOutcome::refused;
}

// Opens and checks parts 02 to the last before the output file is touched, so that a set with
// a missing, foreign, misplaced, damaged or resized part leaves every file as it was; each is
// closed after its check, and what its copy needs to find it again is kept. Prints the refusal
// and returns false at the first part that cannot be used.
bool check_remaining_parts(JoinRun& run) {
  run.checked.reserve(static_cast<size_t>(run.set.first_header.part_count));
  for (int count = 2; count <= run.set.first_header.part_count; ++count) {
    const int16_t number = static_cast<int16_t>(count);
    OpenPart part;
    if (!open_part(run, number, part) || !part_has_the_size_of_its_set(run.set, number, part)) {
      return false;
    }
    run.checked.push_back(checked_part_of(part));
  }
  return true;
}

// Moves the data of one part to the output file: read once and hashed from the bytes written
// when the run hashes, else by the host's own copy where it has one.
TransferResult copy_part_data(JoinRun& run, OpenPart& part) {
  const int64_t header_length = static_cast<int64_t>(part.header_length);
  if (run.hashing) {
    return run.hashing->copy_part(part.file, header_length, part.size, &run.output.data());
  }
  TransferResult copy;
  if (!part.file.seek(header_length)) {
    copy.read_failed = true;
    return copy;
  }
  part.file.advise_sequential_read();
  return transfer(part.file, run.output.data(), part.data_size(), run.buffer.get());
}

// Appends one part's data to the output file and closes the part. Prints the fatal message and
// returns false when the data did not reach the output in full. A part that ends before its
// measured size, like a failed write, is reported as a failed write of the output.
bool append_part(JoinRun& run, OpenPart& part) {
  const TransferResult copy = copy_part_data(run, part);
  run.bytes_written += copy.moved;
  part.file.close();
  if (copy.read_failed) {
    print_read_failed(part.shown_name);
    return false;
  }
  if (copy.fell_short) {
    print_write_failed(run.set.shown_output_filename);
    return false;
  }
  return true;
}

// With a list, judges every part and the rebuilt file by the digests of the bytes written,
// before the rebuilt file takes the output name, and says that they were checked. Prints every
// refusal and returns false.
bool written_data_match_list(JoinRun& run, const WrittenDigests& written) {
  if (!run.hashing || !run.checksums.found) {
    return true;
  }
  if (!written_set_matches(run.checksums, set_for_list(run), parts_read(run), run.verdicts,
                           written.rebuilt)) {
    return false;
  }
  print_progress(run.progress,
                 "Checked against the checksum list %s: every part and the rebuilt file match.\n",
                 run.checksums.path.c_str());
  return true;
}

// True when the file at the output path, if any, is not part 01 itself. Prints the refusal
// otherwise.
bool output_is_not_part_01(const JoinRun& run) {
  const CheckedPart& first = run.checked.front();
  if (run.output_id_known && first.id_known && first.id == run.output_id) {
    print_would_overwrite_part(run.set, run.settings.first_part_path);
    return false;
  }
  return true;
}

// Opens what stands at the output path without changing it, so that the checks below look at
// the very file that will be written or replaced. A stored name was checked for a link before;
// the link is refused again here, in case one was put there since. A name given with -filename
// is followed. Prints the failure and returns false.
bool open_output(JoinRun& run) {
  const platform::Links links =
      run.settings.output_filename.empty() ? platform::Links::refuse : platform::Links::follow;
  if (!run.output.open(run.set.output_filename, links)) {
    print_open_for_output_failed(run.set.shown_output_filename);
    return false;
  }
  run.output_id_known = run.output.identity_at_name(run.output_id);
  return true;
}

// True when the file at the output path, if any, is not the set's checksum list (a source named
// like the list rebuilds under its name). Prints the refusal otherwise.
bool output_is_not_the_list(const JoinRun& run) {
  platform::FileIdentity list_id;
  if (run.checksums.found && run.output_id_known &&
      platform::identity_of_path(run.checksums.path, list_id) && list_id == run.output_id) {
    print_err(
        "Fatal error, output file %s is the set's checksum list %s; name another output file "
        "with -filename.\n",
        run.set.shown_output_filename.c_str(), run.checksums.path.c_str());
    return false;
  }
  return true;
}

// The parts checked against the list at a time, before a file written directly (standard output,
// a device) is touched: each is open while it is hashed.
constexpr int kPartsHashedAtOnce = 8;

// With a checksum list, checks the parts checked so far (every part, in a run that asks no
// questions; part 01 alone in an interactive one) before the output is touched, a few at a
// time, each opened again as the file that was checked. Prints the refusal and returns false.
bool parts_at_hand_match_checksums(JoinRun& run) {
  if (!run.checksums.found) {
    return true;
  }
  const int checked = static_cast<int>(run.checked.size());
  for (int first = 1; first <= checked; first += kPartsHashedAtOnce) {
    const int last = std::min(first + kPartsHashedAtOnce - 1, checked);
    std::vector<OpenPart> batch(static_cast<size_t>(last - first + 1));
    std::vector<PartToCheck> parts;
    for (int count = first; count <= last; ++count) {
      const int16_t number = static_cast<int16_t>(count);
      OpenPart& part = batch[static_cast<size_t>(count - first)];
      if (!reopen_checked_part(run, number, part)) {
        return false;
      }
      parts.push_back(part_to_check(run, number, part));
    }
    if (!parts_match_checksums(run.checksums, parts)) {
      return false;
    }
  }
  return true;
}

// In an interactive run, checks a part that was just asked for against the list, before its
// data are used. Prints the refusal and returns false.
bool asked_part_matches_checksum(JoinRun& run, int16_t number, OpenPart& part) {
  const PartVerdict verdict = checksum_verdict(run, number, part);
  print_part_refusal(run.checksums, part_to_check(run, number, part), verdict);
  return verdict == PartVerdict::matches;
}

// No join may write over a part of its own set: not part 01, not a later part under another
// name (a link), not a copy of one. A run that asks no questions opens and checks every part here,
// before the output is touched. Prints the refusal and returns false.
bool open_set_and_check_output(JoinRun& run) {
  run.checked.push_back(checked_part_of(run.first_part));
  run.first_part.file.close();
  if (!open_output(run) || !output_is_not_part_01(run)) {
    return false;
  }
  if (!run.settings.interactive && !check_remaining_parts(run)) {
    return false;
  }
  // A file rebuilt under a temporary name is checked as it is written, and thrown away when it
  // does not match; one written directly is checked first.
  if (!run.output.rebuilt_under_a_temporary_name() && !parts_at_hand_match_checksums(run)) {
    return false;
  }
  if (!output_is_not_the_list(run)) {
    return false;
  }
  if (output_holds_a_part(run.set)) {
    print_err(
        "Fatal error, output file %s holds a part of the set being joined; name another output "
        "file with -filename.\n",
        run.set.shown_output_filename.c_str());
    return false;
  }
  return true;
}

// Prints why the rebuilt file could not be made beside the output, or put in its place, where
// the host told a reason the user can act on. False when it told none.
bool print_replacement_refused(const JoinRun& run) {
  const char* name = run.set.shown_output_filename.c_str();
  switch (run.output.refusal()) {
    case platform::NameRefusal::other:
      return false;
    case platform::NameRefusal::directory_refuses:
      print_err(
          "Fatal error, %s cannot be written: its directory does not let this user create or "
          "replace a file there (no write permission, a sticky directory, a read-only disk), and "
          "the file is rebuilt beside it under a temporary name first; name another output file "
          "with -filename, or write it to standard output with -filename /dev/stdout.\n",
          name);
      return true;
    case platform::NameRefusal::name_busy:
      print_err(
          "Fatal error, %s cannot be replaced: it is busy or mounted (a bind-mounted file); name "
          "another output file with -filename, or write it to standard output with -filename "
          "/dev/stdout.\n",
          name);
      return true;
  }
  return false;
}

// Makes the file the data go to: standard output or a device as they are, else a new file
// beside the output, which takes the output's place only when the join is complete. Prints the
// failure and returns false.
bool start_output(JoinRun& run) {
  if (!run.output.start_writing()) {
    if (!print_replacement_refused(run)) {
      print_open_for_output_failed(run.set.shown_output_filename);
    }
    return false;
  }
  return true;
}

// The set as an interactive join's repair needs it.
JoinedSet joined_set(const JoinRun& run) {
  JoinedSet set;
  set.name_field = run.set.first_header.name_field;
  set.part_count = run.set.first_header.part_count;
  set.first_part_size = run.set.first_part_size;
  set.name = run.set.name;
  set.shown_output_filename = run.set.shown_output_filename;
  set.shown_path = [&run](int number) { return shown_part_path(run, number); };
  return set;
}

// True when the set has recovery files as far as the join knows: found beside a part, or
// named in the checksum list.
bool recovery_files_known(const JoinRun& run) {
  return run.interactive_repair.files_found() ||
         (run.checksums.found &&
          find_listed(run.checksums.entries, recovery_file_name(run.set.name, 1)) != nullptr);
}

// True when an interactive join may go on without a lost part, to rebuild it at the end: it
// writes a file (rebuilt under a temporary name, with room for the part), and the set's recovery
// files are known by then: found beside a part given so far (the lost part's directory too), or
// named by its checksum list. Otherwise a lost part ends the join as it comes, as in a set
// without recovery files; the user who holds them on a later disk gives their directory at the
// lost part's prompt.
bool lost_part_may_be_rebuilt(const JoinRun& run) {
  return run.output.rebuilt_under_a_temporary_name() && recovery_files_known(run);
}

// Prints why an asked part that was lost ends the join.
void print_lost_part_refusal(const JoinRun& run, int16_t number, const OpenPart& part,
                             const PartOpening& opening) {
  if (!run.output.rebuilt_under_a_temporary_name() && recovery_files_known(run)) {
    print_err(
        "Fatal error, part %s %s, and the join writes to standard output or a device, where a "
        "part rebuilt from the recovery files cannot be put in its place; join to a file (name "
        "one with -filename) to rebuild it.\n",
        part.shown_name.c_str(), part_loss_phrase(opening.state));
  } else if (opening.state == PartState::wrong_size) {
    part_has_the_size_of_its_set(run.set, number, part);
  } else {
    print_opening_refusal(part, opening);
  }
}

// In an interactive join, goes on without a lost part when it may be rebuilt at the end: its
// place in the output file is left empty (the last part's place is the file's end). Prints the
// refusal and returns false otherwise.
bool leave_place_of_lost_part(JoinRun& run, int16_t number, OpenPart& part,
                              const PartOpening& opening) {
  if (!lost_part_may_be_rebuilt(run)) {
    print_lost_part_refusal(run, number, part, opening);
    return false;
  }
  part.file.close();
  run.interactive_repair.part_lost(number, opening.state, part.shown_name, run.progress);
  if (number == run.set.first_header.part_count) {
    return true;
  }
  run.bytes_written += data_length_of_part(joined_set(run), number);
  if (!run.output.data().seek(run.bytes_written)) {
    print_write_failed(run.set.shown_output_filename);
    return false;
  }
  return true;
}

// Asks for part `number` (2 and on) in an interactive run, opens it and checks it: the user
// changes disks between parts. A lost part is left out when it may be rebuilt at the end.
// Prints the failure and returns false.
bool open_asked_part(JoinRun& run, int16_t number, OpenPart& part, bool& lost) {
  lost = false;
  if (!find_part(run, number, part)) {
    return false;
  }
  PartOpening opening = open_found_part(run, number, part);
  if (opening.refused) {
    return false;
  }
  if (opening.state == PartState::whole) {
    print_progress(run.progress, "Reading data from %s.....%lld bytes\n", part.shown_name.c_str(),
                   static_cast<long long>(part.data_size()));
    const PartSizeCheck size = check_part_size(run.set.first_header.part_count,
                                               run.set.first_part_size, number, part.size);
    if (size != PartSizeCheck::ok && size != PartSizeCheck::not_a_part_size) {
      opening.state = PartState::wrong_size;
    }
  }
  if (opening.state != PartState::whole) {
    lost = true;
    return leave_place_of_lost_part(run, number, part, opening);
  }
  return run.output.rebuilt_under_a_temporary_name() ||
         asked_part_matches_checksum(run, number, part);
}

// Appends part `number` to the output file. In an interactive run the part is asked for,
// opened and checked only now, since the user changes disks between parts; a part checked
// before is opened again as the file that was checked. Prints the failure and returns false.
bool join_part(JoinRun& run, int16_t number) {
  OpenPart part;
  if (run.settings.interactive && number >= 2) {
    bool lost = false;
    if (!open_asked_part(run, number, part, lost)) {
      return false;
    }
    if (lost) {
      return true;
    }
  } else {
    if (!reopen_checked_part(run, number, part)) {
      return false;
    }
    print_progress(run.progress, "Reading data from %s.....%lld bytes\n", part.shown_name.c_str(),
                   static_cast<long long>(part.data_size()));
  }
  if (run.settings.interactive) {
    run.interactive_repair.part_copied(number, part.size);
  }
  return append_part(run, part);
}

// In an interactive join to a file, the lost parts, and those whose digest fails against the
// recovery files, are rebuilt now into their places. Prints the refusal and returns false.
bool repaired_file_matches_list(JoinRun& run, const Digest& rebuilt) {
  if (!run.checksums.found) {
    return true;
  }
  if (!rebuilt_file_matches(run.checksums, set_for_list(run), rebuilt)) {
    return false;
  }
  print_progress(run.progress,
                 "Checked against the checksum list %s: every part and the rebuilt file match.\n",
                 run.checksums.path.c_str());
  return true;
}

// The end of the copy: an interactive join to a file rebuilds its lost parts; then, with a
// list, every part and the rebuilt file are judged by it. Prints every refusal and returns
// false.
bool rebuilt_file_checks_out(JoinRun& run) {
  WrittenDigests written;
  if (run.hashing && !finish_hashing(run, written)) {
    return false;
  }
  if (run.settings.interactive && run.output.rebuilt_under_a_temporary_name()) {
    switch (run.interactive_repair.finish(joined_set(run), run.checksums, run.output, run.progress,
                                          written.rebuilt, run.bytes_written)) {
      case InteractiveRepair::Outcome::not_needed:
      case InteractiveRepair::Outcome::whole:
        break;
      case InteractiveRepair::Outcome::refused:
        return false;
      case InteractiveRepair::Outcome::repaired:
        return repaired_file_matches_list(run, written.rebuilt);
    }
  }
  return written_data_match_list(run, written);
}

// Why the rebuilt file did not take the output name as it should.
void print_finish_failed(const JoinRun& run) {
  if (print_replacement_refused(run)) {
    return;
  }
  if (!run.output.placed_but_not_flushed()) {
    print_write_failed(run.set.shown_output_filename);
    return;
  }
  print_err(
      "Fatal error, %s was rebuilt whole, but its directory could not be flushed to the disk; a "
      "crash may bring back the file it replaced: run sync, and check the file after a crash.\n",
      run.set.shown_output_filename.c_str());
}

RunOutcome run_rebuild(JoinRun& run) {
  run.progress = platform::names_standard_output(run.set.output_filename)
                     ? platform::ConsoleStream::error
                     : platform::ConsoleStream::output;
  run.buffer = allocate_transfer_buffer(run.progress);
  if (!run.buffer || !open_set_and_check_output(run) || !start_output(run)) {
    return RunOutcome::refused;
  }
  if (run.checksums.found || run.settings.interactive) {
    start_hashing(run);
  }
  if (run.settings.interactive &&
      !run.interactive_repair.look_in(run.part_directory, run.set.name, run.progress)) {
    return RunOutcome::refused;
  }
  for (int count = 1; count <= run.set.first_header.part_count; ++count) {
    if (!join_part(run, static_cast<int16_t>(count))) {
      return RunOutcome::refused;
    }
  }
  if (!rebuilt_file_checks_out(run)) {
    run.output.abandon();
    return RunOutcome::refused;
  }
  if (!run.output.finish()) {
    print_finish_failed(run);
    return RunOutcome::refused;
  }
  run.buffer.reset();
  print_err("%lld bytes written to file %s\n", static_cast<long long>(run.bytes_written),
            run.set.shown_output_filename.c_str());
  return RunOutcome::done;
}

// The output name stored in part 01 is outside input: it must name a plain file in the current
// directory, and never a symbolic link that would carry the data elsewhere. A name given with
// -filename is the user's own and is used as given. Prints the refusal and returns false.
bool stored_output_name_is_safe(const JoinSettings& settings, const PartSet& set) {
  if (!settings.output_filename.empty()) {
    return true;
  }
  if (!is_plain_file_name(set.output_filename, platform::names_follow_windows_rules())) {
    print_err(
        "Fatal error, the name %s stored in %s is not a plain file name; name the output file "
        "with -filename.\n",
        set.shown_output_filename.c_str(), settings.first_part_path.c_str());
    return false;
  }
  if (platform::is_symbolic_link(set.output_filename)) {
    print_err(
        "Fatal error, the output file %s stored in %s is a symbolic link, which is not "
        "followed; remove the link or name the output file with -filename.\n",
        set.shown_output_filename.c_str(), settings.first_part_path.c_str());
    return false;
  }
  return true;
}

// The output file is the one named with -filename, or else the one whose name part 01 stores,
// printed with its control bytes escaped.
void name_output_file(const JoinSettings& settings, PartSet& set) {
  if (settings.output_filename.empty()) {
    set.output_filename = set.first_header.name_field;
    set.shown_output_filename = printable_name(set.output_filename);
  } else {
    set.output_filename = settings.output_filename;
    set.shown_output_filename = settings.output_filename;
  }
}

// A run that asks no questions repairs the set first when recovery files stand beside part 01.
PartRepair::Outcome repair_from_recovery_files(JoinRun& run) {
  if (run.settings.interactive) {
    return PartRepair::Outcome::join;
  }
  const platform::ConsoleStream progress =
      platform::names_standard_output(run.settings.output_filename)
          ? platform::ConsoleStream::error
          : platform::ConsoleStream::output;
  return run.repair.prepare(run.settings, run.part_directory, run.set.name, progress);
}

}  // namespace

RunOutcome run_join(const JoinSettings& settings) {
  JoinRun run(settings);
  const FirstPartPath first_path = decompose_first_part_path(settings.first_part_path);
  run.set.name = first_path.set;
  run.part_directory = first_path.directory_prefix;
  switch (repair_from_recovery_files(run)) {
    case PartRepair::Outcome::join:
      break;
    case PartRepair::Outcome::done:
      return RunOutcome::done;
    case PartRepair::Outcome::failed:
      return RunOutcome::refused;
  }

  if (!open_first_part(run) || !part_count_is_possible(run.set, settings.first_part_path) ||
      !first_part_has_a_part_size(run.set, settings.first_part_path)) {
    return RunOutcome::refused;
  }
  run.first_part.shown_name = part_path(run.part_directory, run.set.name, 1);
  note_part_directory(run, 1);
  if (!look_for_checksum_list(run)) {
    return RunOutcome::refused;
  }
  name_output_file(settings, run.set);
  if (settings.information) {
    return run_information(run);
  }
  if (!stored_output_name_is_safe(settings, run.set)) {
    return RunOutcome::refused;
  }
  return run_rebuild(run);
}
