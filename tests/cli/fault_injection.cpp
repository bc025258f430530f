#include "spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "cli_harness.h"

namespace cli {

namespace {

// In the child: puts the standard descriptors in place. False when one cannot be set.
bool set_descriptors(const SpawnOptions& options, int out_write, int err_write) {
  const std::string input = options.input_file.empty() ? "/dev/null" : options.input_file;
  const int input_fd = open(input.c_str(), O_RDONLY);
  if (input_fd < 0 || dup2(input_fd, 0) < 0 || dup2(out_write, 1) < 0 || dup2(err_write, 2) < 0) {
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

[[noreturn]] void run_child(const std::vector<std::string>& command, const SpawnOptions& options,
                            int out_write, int err_write) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
    _exit(126);
  }
  if (options.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                       static_cast<rlim_t>(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  for (const std::string& setting : options.environment) {
    putenv(strdup(setting.c_str()));
  }
  if (!set_descriptors(options, out_write, err_write)) {
    _exit(125);
  }
  // Every other descriptor of the test process is closed, so the program sees only 0 to 2.
  for (int fd = 3; fd < 1024; ++fd) {
    close(fd);
  }
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads both pipes (a descriptor of -1 is skipped) until they end or the deadline passes.
// False when the deadline passed.
bool drain_until(int out_fd, int err_fd, std::string& out, std::string& err,
                 std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  char buffer[65536];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          close(fds[i].fd);
          fds[i].fd = -1;
        }
      }
    }
  }
  return true;
}

// Waits for the child until the deadline, then kills it. The wait status.
int wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& timed_out) {
  int wait_status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) {
      return wait_status;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      return wait_status;
    }
    usleep(2000);
  }
}

}  // namespace

std::string why_environment_cannot_be_set() {
  if (testing_windows_build()) {
    return "descriptors, signals and system calls of a POSIX host";
  }
  const char* launcher = std::getenv("PARTSET_TEST_LAUNCHER");
  if (launcher != nullptr && *launcher != '\0') {
    return std::string("the programs run through ") + launcher +
           ", whose own descriptors, signals and system calls the test would set";
  }
  return "";
}

SpawnResult spawn(const std::vector<std::string>& command, const SpawnOptions& options) {
  SpawnResult result;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    return result;
  }
  if (options.output_to_broken_pipe) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_seconds);
  const pid_t pid = fork();
  if (pid == 0) {
    run_child(command, options, out_pipe[1], err_pipe[1]);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  const bool drained = drain_until(out_pipe[0], err_pipe[0], result.out, result.err, deadline);
  if (!drained) {
    for (int fd : {out_pipe[0], err_pipe[0]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }
  const int wait_status = wait_until(pid, deadline, result.timed_out);
  result.timed_out = result.timed_out || !drained;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  return result;
}

std::string strace_program(std::string& why) {
  static const std::string kStrace = "/usr/bin/strace";
  static std::string reason;
  static const bool usable = [] {
    if (access(kStrace.c_str(), X_OK) != 0) {
      reason = kStrace + " is not installed (Debian package strace)";
      return false;
    }
    const SpawnResult probe = spawn({kStrace, "-o", "/dev/null", "/bin/true"}, SpawnOptions{});
    if (probe.status != 0) {
      reason = "strace cannot trace here (ptrace not permitted?): " + probe.err;
      return false;
    }
    return true;
  }();
  why = why_environment_cannot_be_set();
  if (!why.empty()) {
    return std::string();
  }
  why = reason;
  return usable ? kStrace : std::string();
}

std::vector<std::string> with_faults_on_file(const std::string& strace, const std::string& traced,
                                             const std::vector<std::string>& faults,
                                             const std::vector<std::string>& command) {
  std::string calls;
  for (const std::string& fault : faults) {
    calls += (calls.empty() ? "" : ",") + fault.substr(0, fault.find(':'));
  }
  std::vector<std::string> traced_command = {strace, "-o", "/dev/null",     "-P",
                                             traced, "-e", "trace=" + calls};
  for (const std::string& fault : faults) {
    traced_command.push_back("-e");
    traced_command.push_back("inject=" + fault);
  }
  traced_command.insert(traced_command.end(), command.begin(), command.end());
  return traced_command;
}

std::vector<std::string> traced_environment() {
  const char* current = std::getenv("ASAN_OPTIONS");
  std::string asan = current != nullptr && *current != '\0' ? std::string(current) + ":" : "";
  return {"ASAN_OPTIONS=" + asan + "detect_leaks=0"};
}

}  // namespace cli
