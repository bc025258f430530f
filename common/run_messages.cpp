/*
 * Words the fatal messages for failed opens, reads and writes, and reports a failed process
 * preparation the same way. The print functions only report and return nothing, so ending the run
 * is left to the caller.
 */
#include "run_messages.h"

#include "console.h"
#include "platform.h"

void print_open_for_input_failed(const std::string& path) {
  // The path is an argument, not part of the format, so a percent sign in a file name is printed
  // as it stands.
  print_err("Fatal error opening %s for input.\n", path.c_str());
}

void print_open_for_output_failed(const std::string& path) {
  print_err("Fatal error opening %s for output.\n", path.c_str());
}

void print_write_failed(const std::string& path) {
  print_err("Fatal error while writing %s\n", path.c_str());
}

void print_read_failed(const std::string& path) {
  print_err("Fatal error while reading %s\n", path.c_str());
}

bool prepare_process_for_run() {
  if (platform::prepare_process()) {
    return true;
  }
  print_err(
      "Fatal error, a closed standard input, output or error cannot be opened on the null "
      "device; start the program with all three open.\n");
  return false;
}
