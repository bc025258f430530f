#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

// What a program shows past this is not kept: one that prints without end fails at its time
// limit instead of filling the test's memory.
constexpr size_t kMostCaptured = size_t{64} << 20;

// The child's ends of the standard descriptors, made by the test before the fork.
struct ChildEnds {
  FILE* input_file = nullptr;  // standard input given in full, in an unnamed temporary file
  int input = -1;              // or the read end of a pipe
  int output = -1;             // the write end of standard output's pipe
  int error = -1;              // the write end of standard error's pipe
  std::string terminal;        // the pseudo-terminal's name, for a run on a terminal
};

void close_fd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

// In the child: descriptors 0, 1 and 2 as the options say. False when one cannot be set.
bool attach_pipes_and_files(const RunOptions& options, const ChildEnds& ends) {
  int input = ends.input_file != nullptr ? fileno(ends.input_file) : ends.input;
  if (!options.input_file.empty()) {
    input = open(options.input_file.c_str(), O_RDONLY);
  }
  int output = ends.output;
  if (options.output_file) {
    output = open(options.output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  }
  if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0) {
    return false;
  }
  if (dup2(options.error_with_output ? 1 : ends.error, 2) < 0) {
    return false;
  }
  if (options.close_input) {
    close(0);
  }
  if (options.close_output) {
    close(1);
  }
  if (options.close_error) {
    close(2);
  }
  return true;
}

// In the child: a new session whose controlling terminal holds descriptors 0, 1 and 2.
bool attach_terminal(const std::string& terminal) {
  setsid();
  const int slave = open(terminal.c_str(), O_RDWR);
  return slave >= 0 && ioctl(slave, TIOCSCTTY, 0) == 0 && dup2(slave, 0) >= 0 &&
         dup2(slave, 1) >= 0 && dup2(slave, 2) >= 0;
}

// In the child: the signals and limits the program starts with.
void set_signals_and_limits(const RunOptions& options) {
  signal(SIGPIPE, SIG_DFL);
  const bool size_signal_ignored = options.file_size_limit >= 0 && !options.size_signal_at_default;
  signal(SIGXFSZ, size_signal_ignored ? SIG_IGN : SIG_DFL);
  if (options.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  rlimit processor{};
  const auto seconds = static_cast<rlim_t>(options.processor_seconds);
  if (options.processor_seconds > 0 && getrlimit(RLIMIT_CPU, &processor) == 0 &&
      (processor.rlim_max == RLIM_INFINITY || seconds < processor.rlim_max)) {
    processor.rlim_cur = seconds;
    setrlimit(RLIMIT_CPU, &processor);
  }
  if (options.open_files_limit > 0) {
    const auto files = static_cast<rlim_t>(options.open_files_limit);
    const rlimit limit{files, files};
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (options.memory_limit > 0) {
    const auto bytes = static_cast<rlim_t>(options.memory_limit);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
  }
}

[[noreturn]] void run_child(const std::vector<std::string>& command, const std::string& cwd,
                            const RunOptions& options, const ChildEnds& ends) {
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
    _exit(126);
  }
  const bool attached =
      options.on_terminal ? attach_terminal(ends.terminal) : attach_pipes_and_files(options, ends);
  if (!attached) {
    _exit(125);
  }
  // Every other descriptor of the test process is closed, so the program sees only 0 to 2.
  for (int fd = 3; fd < 1024; ++fd) {
    close(fd);
  }
  set_signals_and_limits(options);
  for (const std::string& setting : options.environment) {
    putenv(strdup(setting.c_str()));
  }
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Milliseconds for poll() until `deadline`: -1 for none, 0 once it has passed.
int poll_timeout(Process::Clock::time_point deadline) {
  if (deadline == Process::Clock::time_point::max()) {
    return -1;
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Process::Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

Process::Process(const std::vector<std::string>& command, const std::string& cwd,
                 const RunOptions& options) {
  std::fflush(nullptr);
  if (options.on_terminal) {
    start_on_terminal(command, cwd, options);
  } else {
    start_on_pipes(command, cwd, options);
  }
}

void Process::start_on_pipes(const std::vector<std::string>& command, const std::string& cwd,
                             const RunOptions& options) {
  ChildEnds ends;
  int input_pipe[2] = {-1, -1};
  int output_pipe[2] = {-1, -1};
  int error_pipe[2] = {-1, -1};
  const std::string input = options.input.value_or("");
  if (options.input_typed || options.input_through_pipe) {
    ASSERT_EQ(pipe(input_pipe), 0) << std::strerror(errno);
    ends.input = input_pipe[0];
    input_fd_ = input_pipe[1];
  } else if (options.input_file.empty()) {
    ends.input_file = std::tmpfile();
    ASSERT_NE(ends.input_file, nullptr) << std::strerror(errno);
    std::fwrite(input.data(), 1, input.size(), ends.input_file);
    std::fflush(ends.input_file);
    std::rewind(ends.input_file);
  }
  if (options.input_through_pipe) {
    // A pipe holds 64 KiB before a writer waits: the input is written in full before the start.
    ASSERT_TRUE(type(input)) << "input pipe: " << std::strerror(errno);
    close_fd(input_fd_);
  }
  if (options.input_typed) {
    signal(SIGPIPE, SIG_IGN);  // a program that ended early must fail the test, not kill it
  }
  if (!options.output_file) {
    ASSERT_EQ(pipe(output_pipe), 0) << std::strerror(errno);
    ends.output = output_pipe[1];
    output_fd_ = output_pipe[0];
    if (options.output_to_broken_pipe) {
      close_fd(output_fd_);
    }
  }
  if (!options.error_with_output) {
    ASSERT_EQ(pipe(error_pipe), 0) << std::strerror(errno);
    ends.error = error_pipe[1];
    error_fd_ = error_pipe[0];
  }
  pid_ = fork();
  ASSERT_GE(pid_, 0) << std::strerror(errno);
  if (pid_ == 0) {
    run_child(command, cwd, options, ends);
  }
  close_fd(ends.input);
  close_fd(ends.output);
  close_fd(ends.error);
  if (ends.input_file != nullptr) {
    std::fclose(ends.input_file);
  }
}

void Process::start_on_terminal(const std::vector<std::string>& command, const std::string& cwd,
                                const RunOptions& options) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0) << std::strerror(errno);
  terminal_ = true;
  input_fd_ = output_fd_ = master;
  ASSERT_EQ(grantpt(master), 0) << std::strerror(errno);
  ASSERT_EQ(unlockpt(master), 0) << std::strerror(errno);
  const char* slave_name = ptsname(master);
  ASSERT_NE(slave_name, nullptr);
  ChildEnds ends;
  ends.terminal = slave_name;
  pid_ = fork();
  ASSERT_GE(pid_, 0) << std::strerror(errno);
  if (pid_ == 0) {
    run_child(command, cwd, options, ends);
  }
}

Process::~Process() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (terminal_) {
    input_fd_ = -1;  // the terminal's one descriptor is closed as the output
  }
  close_fd(input_fd_);
  close_fd(output_fd_);
  close_fd(error_fd_);
}

bool Process::type(const std::string& keys) {
  return input_fd_ >= 0 &&
         write(input_fd_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

void Process::end_input() {
  if (terminal_) {
    type("\x04");
  } else {
    close_fd(input_fd_);
  }
}

bool Process::read_some(Clock::time_point deadline) {
  int* const fds[2] = {&output_fd_, &error_fd_};
  std::string* const sinks[2] = {&result_.out, &result_.err};
  while ((output_fd_ >= 0 || error_fd_ >= 0) &&
         result_.out.size() + result_.err.size() <= kMostCaptured) {
    pollfd ready[2] = {{output_fd_, POLLIN, 0}, {error_fd_, POLLIN, 0}};
    const int polled = poll(ready, 2, poll_timeout(deadline));
    if (polled == 0 || (polled < 0 && errno != EINTR)) {
      return false;
    }
    bool got_some = false;
    for (int i = 0; i < 2 && polled > 0; ++i) {
      if (*fds[i] < 0 || (ready[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
        continue;
      }
      char buffer[65536];
      const ssize_t got = read(*fds[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
        got_some = true;
      } else if (got == 0 || errno != EINTR) {
        // The end of a pipe, or EIO once the terminal's last user is gone.
        close_fd(*fds[i]);
        if (terminal_) {
          input_fd_ = -1;
        }
      }
    }
    if (got_some) {
      return true;
    }
  }
  return false;
}

void Process::keep_output_start(size_t size) {
  result_.out.resize(std::min(result_.out.size(), size));
  result_.err.resize(std::min(result_.err.size(), size));
}

void Process::record_end(int wait_status) {
  ended_ = true;
  result_.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result_.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
}

bool Process::running() {
  int wait_status = 0;
  if (pid_ <= 0 || ended_) {
    return false;
  }
  if (waitpid(pid_, &wait_status, WNOHANG) == pid_) {
    record_end(wait_status);
    return false;
  }
  return true;
}

RunResult Process::finish(std::optional<Clock::time_point> deadline) {
  const Clock::time_point until = deadline.value_or(Clock::time_point::max());
  while (read_some(until)) {
  }
  if (terminal_) {
    input_fd_ = -1;  // the terminal's one descriptor is closed as the output
  }
  close_fd(input_fd_);
  close_fd(output_fd_);
  close_fd(error_fd_);
  while (pid_ > 0 && !ended_) {
    if (deadline && Clock::now() >= until && !result_.timed_out) {
      result_.timed_out = true;
      kill(pid_, SIGKILL);
    }
    int wait_status = 0;
    const bool wait_for_end = !deadline || result_.timed_out;
    const pid_t done = waitpid(pid_, &wait_status, wait_for_end ? 0 : WNOHANG);
    if (done == pid_) {
      record_end(wait_status);
    } else if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      break;
    } else if (done == 0) {
      usleep(2000);
    }
  }
  return result_;
}

RunResult run_command(const std::vector<std::string>& command, const std::string& cwd,
                      const RunOptions& options) {
  Process process(command, cwd, options);
  if (!process.started()) {
    return {};
  }
  std::optional<Process::Clock::time_point> deadline;
  if (options.time_limit_seconds > 0) {
    deadline = Process::Clock::now() + std::chrono::seconds(options.time_limit_seconds);
  }
  return process.finish(deadline);
}

}  // namespace cli
