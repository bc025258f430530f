// Starts a program in an environment that the tests choose: closed standard descriptors, a
// standard output whose reader is gone, signals at their defaults, a file-size limit, a time
// limit, and system calls made to fail under strace. For the cases that the everyday runner
// (cli_harness.h) cannot set up. POSIX hosts only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct SpawnOptions {
  std::string cwd;                       // the program's working directory
  std::string input_file;                // standard input reads this file; empty: the null device
  bool close_input = false;              // descriptor 0 closed at start
  bool close_output = false;             // descriptor 1 closed at start
  bool close_error = false;              // descriptor 2 closed at start
  bool output_to_broken_pipe = false;    // standard output is a pipe that nobody reads any more
  int64_t file_size_limit = -1;          // RLIMIT_FSIZE, with SIGXFSZ at its default action
  std::vector<std::string> environment;  // NAME=VALUE settings added to the test's environment
  int time_limit_seconds = 30;           // the program is killed after this long
};

struct SpawnResult {
  int status = -1;         // exit status, or -1 when the program did not exit
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // killed at the time limit
  std::string out;         // standard output, when it was captured
  std::string err;         // standard error, when it was captured
};

// Why the tests cannot set the environment of the programs under test: a Windows build, or a
// launcher (an emulator) between the test and the program, whose own descriptors, signals and
// system calls would be what the test sets. Empty when they can.
std::string why_environment_cannot_be_set();

// Runs `command` (program and arguments). SIGPIPE and SIGXFSZ start at their default actions,
// whatever the test process has set.
SpawnResult spawn(const std::vector<std::string>& command, const SpawnOptions& options);

// The path of strace when it can inject faults into the programs under test; empty otherwise,
// with the reason in `why`: the environment cannot be set (above), strace is not installed, or
// tracing is not permitted (as in some containers).
std::string strace_program(std::string& why);

// The command that runs `command` under `strace` with faults injected into the system calls
// that touch the file `traced` (an absolute path) and no other. Each fault is a value of
// strace's -e inject= option, such as "read:error=EIO:when=2+" (the calls before the first ':'
// are traced).
std::vector<std::string> with_faults_on_file(const std::string& strace, const std::string& traced,
                                             const std::vector<std::string>& faults,
                                             const std::vector<std::string>& command);

// Settings that a program under strace needs: LeakSanitizer, in a sanitizer build, stops the
// program's threads with ptrace at its exit, which a traced program cannot do.
std::vector<std::string> traced_environment();

}  // namespace cli
