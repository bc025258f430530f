// What the tests need to set a program's environment and faults themselves: whether they can
// (not through a launcher), and system calls made to fail under strace. POSIX hosts only.
#pragma once

#include <string>
#include <vector>

#include "process.h"

namespace cli {

// Why the tests cannot set the environment of the programs under test: a Windows build, or a
// launcher (an emulator) between the test and the program, whose own descriptors, signals and
// system calls would be what the test sets. Empty when they can.
std::string why_environment_cannot_be_set();

// The path of strace when it can inject faults into the programs under test; empty otherwise,
// with the reason in `why`: the environment cannot be set (above), strace is not installed, or
// tracing is not permitted (as in some containers).
std::string strace_program(std::string& why);

// Sets `strace` to strace_program()'s path, or skips the test with the reason where strace
// cannot inject faults into the programs under test. For a test's body or its fixture's SetUp
// (a macro: GoogleTest skips a test only from there, not from a function they call).
#define FIND_STRACE_OR_SKIP(strace)                  \
  do {                                               \
    std::string why_no_strace;                       \
    (strace) = ::cli::strace_program(why_no_strace); \
    if ((strace).empty()) {                          \
      GTEST_SKIP() << why_no_strace;                 \
    }                                                \
  } while (false)

// The command that runs `command` under `strace` with faults injected into the system calls
// that touch the file `traced` (an absolute path, or a relative one as the program writes it) and
// no other. Each fault is a value of strace's -e inject= option, such as "read:error=EIO:when=2+"
// (the calls before the first ':' are traced).
std::vector<std::string> with_faults_on_file(const std::string& strace, const std::string& traced,
                                             const std::vector<std::string>& faults,
                                             const std::vector<std::string>& command);

// Settings that a program under strace needs: LeakSanitizer, in a sanitizer build, stops the
// program's threads with ptrace at its exit, which a traced program cannot do.
std::vector<std::string> traced_environment();

// Options for a run under strace: the settings above, and a time limit of 30 seconds.
RunOptions traced_run_options();

}  // namespace cli
