/*
 * Builds strace command lines that make chosen system calls fail, once a probe has shown that
 * strace works on this host. strace_program() gives the path that with_faults_on_file() puts in
 * front of a command. The probe itself runs with traced_run_options().
 */
#include "fault_injection.h"

#include <unistd.h>

#include <cstdlib>

#include "cli_harness.h"

namespace cli {

std::string why_environment_cannot_be_set() {
  if (testing_windows_build()) {
    return "descriptors, signals and system calls of a POSIX host";
  }
  if (launcher_in_use()) {
    return "the programs run through " + launcher() +
           ", whose own descriptors, signals and system calls the test would set";
  }
  return "";
}

std::string strace_program(std::string& why) {
  static const std::string kStrace = "/usr/bin/strace";
  static std::string reason;
  // Runs once, on the first call; later calls reuse its result and `reason`, which is declared
  // first so that it exists when the lambda fills it.
  static const bool usable = [] {
    if (access(kStrace.c_str(), X_OK) != 0) {
      reason = kStrace + " is not installed (Debian package strace)";
      return false;
    }
    const RunResult probe =
        run_command({kStrace, "-o", "/dev/null", "/bin/true"}, "", traced_run_options());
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
  // Empty when the probe succeeded, since only its failures set `reason`.
  why = reason;
  return usable ? kStrace : std::string();
}

std::vector<std::string> with_faults_on_file(const std::string& strace, const std::string& traced,
                                             const std::vector<std::string>& faults,
                                             const std::vector<std::string>& command) {
  std::string calls;
  for (const std::string& fault : faults) {
    // "read:error=EIO" and "write:error=ENOSPC" give "read,write"; a fault without ':' is taken
    // whole.
    calls += (calls.empty() ? "" : ",") + fault.substr(0, fault.find(':'));
  }
  std::vector<std::string> traced_command = {strace, "-o", "/dev/null",     "-P",
                                             traced, "-e", "trace=" + calls};
  for (const std::string& fault : faults) {
    traced_command.push_back("-e");
    traced_command.push_back("inject=" + fault);
  }
  // The command goes last: strace takes its first non-option argument as the program to run.
  traced_command.insert(traced_command.end(), command.begin(), command.end());
  return traced_command;
}

std::vector<std::string> traced_environment() {
  const char* current = std::getenv("ASAN_OPTIONS");
  std::string asan = current != nullptr && *current != '\0' ? std::string(current) + ":" : "";
  // Goes after the caller's own options, so it overrides an earlier detect_leaks: "verbosity=1"
  // becomes "verbosity=1:detect_leaks=0".
  return {"ASAN_OPTIONS=" + asan + "detect_leaks=0"};
}

RunOptions traced_run_options() {
  RunOptions options;
  options.environment = traced_environment();
  options.time_limit_seconds = 30;
  return options;
}

}  // namespace cli
