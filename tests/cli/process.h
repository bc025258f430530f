// Starts a program the way the tests need it and collects what it leaves: the one place where
// the tests fork and exec. A run may have its standard input given in full, from a file, typed
// by the test as the program runs, or on a pseudo-terminal; its output captured, redirected to a
// file, into a pipe nobody reads, or closed; limits on file size, processor time, wall time,
// open files and memory; and settings added to its environment. POSIX hosts only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct RunResult {
  int status = -1;         // exit status, or -1 when the program did not exit normally
  int signal = 0;          // the signal that ended it, or 0
  bool timed_out = false;  // killed at the time limit
  std::string out;         // standard output (on a terminal: everything shown)
  std::string err;         // standard error, when captured apart
};

struct RunOptions {
  // Standard input: these bytes (none: an empty input), from a file unless `input_through_pipe`.
  std::optional<std::string> input;
  bool input_through_pipe = false;  // `input` (at most 64 KiB) comes through a pipe
  std::string input_file;           // standard input reads this file instead
  bool input_typed = false;         // a pipe the test writes to as the program runs
  bool close_input = false;         // descriptor 0 closed at the start

  // Standard output goes to this file (relative to the program's directory; "/dev/full" works
  // too) instead of being captured; RunResult::out is then empty.
  std::optional<std::string> output_file;
  bool output_to_broken_pipe = false;  // standard output is a pipe whose reader is gone
  bool error_with_output = false;      // standard error goes where standard output goes, in order
  bool close_output = false;           // descriptor 1 closed at the start
  bool close_error = false;            // descriptor 2 closed at the start
  // All three standard descriptors on a new pseudo-terminal, the program's controlling
  // terminal: the test types on it and reads the screen. The settings above do not apply.
  bool on_terminal = false;

  int64_t file_size_limit = -1;  // RLIMIT_FSIZE for the program; -1: none
  // Under that limit SIGXFSZ is ignored from the program's start, so that a write past the limit
  // fails instead of ending the program. True leaves it at its default action, for the tests of
  // how the program prepares its own process. SIGPIPE always starts at its default action.
  bool size_signal_at_default = false;
  int processor_seconds = 0;   // RLIMIT_CPU: the program gets SIGXCPU after this; 0: no limit
  int time_limit_seconds = 0;  // the program is killed after this long; 0: no limit
  int open_files_limit = 0;    // RLIMIT_NOFILE: descriptors 0 to this - 1; 0: the test's own
  int64_t memory_limit = 0;    // RLIMIT_AS, bytes of address space; 0: the test's own

  std::vector<std::string> environment;  // NAME=VALUE settings added to the test's environment
};

// Options with this standard input and nothing else changed.
inline RunOptions input_only(std::string input) {
  RunOptions options;
  options.input = std::move(input);
  return options;
}

// A program started and not yet waited for. The test may type on its standard input (when typed
// or on a terminal) and read what it shows; finish() reads the rest and waits for its end. A
// program still running when the object goes is killed.
class Process {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `command` (the program's path, then its arguments) in directory `cwd` (empty: the
  // test's own). A start that fails is a test failure, and started() is false.
  Process(const std::vector<std::string>& command, const std::string& cwd,
          const RunOptions& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }

  // Writes `keys` on the program's standard input. False when they could not all be written.
  bool type(const std::string& keys);
  // The end of input: the input pipe closed, or Ctrl-D typed on a terminal.
  void end_input();

  // Reads what the program shows next, waiting at most until `deadline`. False when nothing came
  // by then or everything it shows has ended.
  bool read_some(Clock::time_point deadline);
  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }
  // Standard output, or the screen of a terminal, kept to its first `size` bytes.
  void keep_output_start(size_t size);

  // True while the program runs.
  bool running();

  // Reads the rest of what the program shows and waits for its end, until `deadline` (none:
  // for as long as it takes); a program still running then is killed. Everything it left.
  RunResult finish(std::optional<Clock::time_point> deadline = std::nullopt);

 private:
  void start_on_pipes(const std::vector<std::string>& command, const std::string& cwd,
                      const RunOptions& options);
  void start_on_terminal(const std::vector<std::string>& command, const std::string& cwd,
                         const RunOptions& options);
  void record_end(int wait_status);

  pid_t pid_ = -1;
  bool ended_ = false;
  bool terminal_ = false;
  int input_fd_ = -1;   // the test's end of standard input
  int output_fd_ = -1;  // the test's end of standard output (on a terminal: the screen)
  int error_fd_ = -1;   // the test's end of standard error, when captured apart
  RunResult result_;
};

// Runs `command` (the program's path, then its arguments) in directory `cwd` to its end, or
// until the options' time limit.
RunResult run_command(const std::vector<std::string>& command, const std::string& cwd,
                      const RunOptions& options = {});

}  // namespace cli
