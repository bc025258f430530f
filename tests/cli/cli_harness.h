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
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  std::optional<std::string> input;  // standard input; none: an empty, closed input
  int64_t file_size_limit = -1;      // RLIMIT_FSIZE for the program, SIGXFSZ ignored
  // Standard output goes to this file (relative to the test directory; "/dev/full" works too)
  // instead of being captured; RunResult::out is then empty.
  std::optional<std::string> output_file;
  // Standard input is a pipe holding `input` (at most 64 KiB) instead of a file.
  bool input_through_pipe = false;
};

// Options with this standard input and nothing else changed.
inline RunOptions input_only(std::string input) {
  RunOptions options;
  options.input = std::move(input);
  return options;
}

std::string cutpart_program();
std::string sewpart_program();

// True when the programs under test are a Windows build (PARTSET_TEST_HOST=windows). Cases
// built on POSIX-only faults or naming rules skip with a reason then.
bool testing_windows_build();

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

// Runs `program` with `arguments` in directory `cwd`.
RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& cwd, const RunOptions& options = {});

// Bytes of a given size that differ from part to part, for sources whose slices must be
// told apart.
std::string pattern_bytes(size_t size, uint32_t seed = 1);

// What part `number` (1 to 3) holds when a 30000-byte LETTER.DOC with these bytes is cut at the
// default part size: parts of 12288, 12288 and 5479 bytes.
std::string letter_part(const std::string& letter, int number);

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
