// Runs the built programs the way a user does, in a fresh temporary directory, and captures
// what they leave: exit status, standard output, standard error and files.
//
// Settings (environment variables), so that the same cases can run another build:
//   PARTSET_TEST_CUTPART, PARTSET_TEST_SEWPART  program paths (default: this build's)
//   PARTSET_TEST_LAUNCHER                        a command put before the program, e.g. an emulator
//   PARTSET_TEST_CRLF=1                          the programs end console lines with "\r\n"
//   PARTSET_TEST_HOST=windows                    the programs are a Windows build run through
//                                                Wine: they see their own path as Z:\... and
//                                                cases that need a POSIX host are skipped
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "process.h"

namespace cli {

std::string cutpart_program();
std::string sewpart_program();

// The bytes of a file; empty when it cannot be read.
std::string read_whole_file(const std::string& path);
// Removes a file, or a directory with all it holds; a symbolic link is removed, not followed.
void remove_tree(const std::string& path);

// True when the programs under test are a Windows build (PARTSET_TEST_HOST=windows). Cases
// built on POSIX-only faults or naming rules skip with a reason then.
bool testing_windows_build();

// The launcher put before the programs (PARTSET_TEST_LAUNCHER, e.g. an emulator); empty when
// they run directly.
std::string launcher();
bool launcher_in_use();

// Makes a new, empty directory `prefix`-XXXXXX under `parent` (by default $TMPDIR, or /tmp when
// TMPDIR is unset or empty) and returns its path; on failure, records a test failure naming the
// reason and returns "".
std::string make_scratch_directory(const std::string& prefix, const std::string& parent = "");

// For a Windows build, why Windows reads one of `names` (paths as the programs take them)
// otherwise than a POSIX host: a leading drive letter, a character Windows allows in no file
// name (control characters too), a trailing dot, which Windows drops, or a byte outside ASCII,
// which the ANSI code page may not hold. Empty when it reads them alike, and always empty for
// a POSIX build. Cases whose names differ skip with this reason.
std::string posix_only_names(const std::vector<std::string>& names);

// The name a program shows for itself in its usage screen (its argv[0]) when the harness
// starts it from `program`: the path as given, or for a Windows build under Wine, the absolute
// path on drive Z: with '\' separators (/a/b/c.exe is Z:\a\b\c.exe).
std::string shown_program_name(const std::string& program);

// The command line that starts `program` with `arguments`: the launcher's words (if any), the
// program, the arguments. For tests that start a program themselves.
std::vector<std::string> launch_command(const std::string& program,
                                        const std::vector<std::string>& arguments);

// The console text the programs print for `text` written with "\n" line ends.
std::string console(const std::string& text);

// Runs `program` with `arguments` in directory `cwd`, through the launcher if one is set.
RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& cwd, const RunOptions& options = {});

// Bytes of a given size that differ from part to part, for sources whose slices must be
// told apart.
std::string pattern_bytes(size_t size, uint32_t seed = 1);

// --- What the programs print and write, in one place --------------------------------------

// "01" to "99", then "100" to "32767": the part number as names and headers write it.
std::string part_number_field(int number);

// Part 01's header: "Split:" name "=" count "=0|" ("Split:REPORT.TXT=3=0|"). The fields are
// text, so that a case can write them as loosely as the joiner reads them.
std::string first_part_header(const std::string& name_field, const std::string& count_field);
// A later part's header: "Sp:" name "=" number "|" ("Sp:REPORT.TXT=02|").
std::string later_part_header(const std::string& name_field, const std::string& number_field);

// The name of part `number` of the set `base` (REPORT, LETTER01.spt's LETTER): "REPORT07.spt".
std::string part_name(const std::string& base, int number, const std::string& extension = ".spt");

// The question an -interactive run asks before a part: "Enter path for REPORT02.spt (Return for
// current directory) :\n".
std::string prompt(const std::string& part_name,
                   const std::string& shown_default = "current directory");

// The start of a split: "Using file size of %ld bytes.\n" and the buffer line.
std::string split_head(int64_t part_size);
// The splitter's note on a -filesize value that its 16-bit reading changed: "Note: -filesize
// 70000 is read as 4464 K (its low 16 bits); a part is at most 32767 K.\n".
std::string file_size_note(const std::string& value, int kilobytes);
// "Using file size of %ld bytes.\n" alone: the start of a run that does not split.
std::string file_size_line(int64_t part_size);
// The split's progress line for a part, as the part path is shown.
std::string writing(const std::string& part_path);
// The closing lines of a completed split, on standard error.
std::string split_summary(int64_t bytes, int files, const std::string& first_part);

// The first line of a join, and of the split after the part size.
extern const char kUsingBuffer[];
// The join's progress line for a part.
std::string reading(const std::string& part_path, int64_t data_bytes);
// The closing line of a completed join, on standard error.
std::string join_summary(int64_t bytes, const std::string& output_name);

// One part's line of the -info report.
struct InfoLine {
  std::string part_path;
  int64_t data_bytes;
};
// The -info report of a set without a checksum list, naming `output_name`, up to the lines of
// `parts` (which begin with part 01).
std::string info_report(const std::string& output_name, const std::vector<InfoLine>& parts);
// The path of the checksum list beside a first part: A\REPORT01.spt gives A\REPORT.sha256.
std::string checksum_list_beside(const std::string& first_part_path);
std::string info_line(const std::string& part_path, int64_t data_bytes);
// The line that closes a complete -info report.
std::string info_total(int64_t bytes, int files);

// The data a part holds at the default part size, 12288 bytes, under a name field of ten bytes
// (LETTER.DOC, REPORT.TXT) in a set of 1 to 9 parts: part 01 12267 bytes, every later part 12271.
constexpr size_t kFirstPartData = 12267;
constexpr size_t kLaterPartData = 12271;

// What part `number` of a `count`-part set (1 to 9 parts) holds when `source`, whose name field
// is `name_field` (ten bytes), is cut at the default part size.
std::string default_size_part(const std::string& name_field, const std::string& source, int number,
                              int count);

// What part `number` (1 to 3) holds when a LETTER.DOC of 24539 to 36809 bytes (the letter of
// most cases has 30000) is cut at the default part size: parts of 12288, 12288 and the rest.
std::string letter_part(const std::string& letter, int number);

// The joiner's command line `arguments`, with -info in front when `information`: the report
// checks a set as the join does.
std::vector<std::string> with_info(bool information, std::vector<std::string> arguments);

// How often `wanted` stands in `text`.
size_t occurrences(const std::string& text, const std::string& wanted);

// --- Names of cases ------------------------------------------------------------------------

// A test case name for a piece of text (an argument, a path): letters and digits as they are,
// every other character spelt out, parts joined by '_' ("-p" gives "Dash_p", "out\\NEW.TXT"
// gives "out_Backslash_NEW_Dot_TXT", "" gives "Empty"), so that each case is listed by what it
// is.
std::string readable_name(const std::string& text);

// A name generator for cases whose parameter is such a text.
struct ReadableCaseName {
  template <typename Text>
  std::string operator()(const ::testing::TestParamInfo<Text>& info) const {
    return readable_name(info.param);
  }
};

// A name generator for table cases that carry their own name (a `name` member).
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// A name generator for cases that are a yes or a no: `yes` names the true case, `no` the false.
class YesNoCaseName {
 public:
  YesNoCaseName(const char* yes, const char* no) : yes_(yes), no_(no) {}
  std::string operator()(const ::testing::TestParamInfo<bool>& info) const {
    return info.param ? yes_ : no_;
  }

 private:
  const char* yes_;
  const char* no_;
};

namespace {

// A table case (one with a `name` member) stands for itself by its name in a failure message
// ("where GetParam() = ..."), in place of a dump of its bytes. This unnamed namespace is the one
// that the cases of a test file are declared in, so that GoogleTest finds the operator by
// argument-dependent lookup.
template <typename Case,
          typename = decltype(std::declval<std::ostream&>() << std::declval<const Case&>().name)>
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name;
}

}  // namespace

// Marks a suite, named by its GoogleTest filter ("Cases/CutpartRefusal.*"), whose runs move no
// data: command lines, help, refusals before the first byte is copied, -info reports. No run of
// theirs makes a copy call, so tests/CMakeLists.txt, which reads the marks from the sources, runs
// them once, and not again as loop_only.* with the in-kernel copy turned off. A suite that moves
// data stays unmarked and runs both ways. Write the mark alone on its line, at the line's start.
#define MOVES_NO_DATA(suite_filter) static_assert(sizeof(suite_filter) > 1, "a suite's filter")

// A test that owns a fresh temporary directory, removed afterwards.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  RunResult cutpart(const std::vector<std::string>& arguments, const RunOptions& options = {});
  RunResult sewpart(const std::vector<std::string>& arguments, const RunOptions& options = {});

  // Paths are relative to the test directory; '/' separates directories.
  std::string path(const std::string& name) const;
  void write_file(const std::string& name, const std::string& bytes);
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;
  void make_directory(const std::string& name);
  // Names of the files in a directory of the test, sorted; directories end with '/'.
  std::vector<std::string> files(const std::string& directory = "") const;

  std::string dir_;
};

}  // namespace cli
