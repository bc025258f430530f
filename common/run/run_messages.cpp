#include "run/run_messages.h"

#include "host/platform.h"
#include "run/console.h"

namespace {

// Prints the failure of an open that ran out of open files, which no fault of the file caused.
// True when that was the failure.
bool print_out_of_open_files(const std::string& path) {
  if (!platform::open_failed_for_want_of_descriptors()) {
    return false;
  }
  print_err(
      "Fatal error, the program ran out of open files when it opened %s; the file is not at "
      "fault: raise the limit on open files (ulimit -n) and run again.\n",
      path.c_str());
  return true;
}

}  // namespace

void print_open_for_input_failed(const std::string& path) {
  if (!print_out_of_open_files(path)) {
    print_err("Fatal error opening %s for input.\n", path.c_str());
  }
}

void print_open_for_output_failed(const std::string& path) {
  if (!print_out_of_open_files(path)) {
    print_err("Fatal error opening %s for output.\n", path.c_str());
  }
}

void print_write_failed(const std::string& path) {
  print_err("Fatal error while writing %s\n", path.c_str());
}

void print_read_failed(const std::string& path) {
  print_err("Fatal error while reading %s\n", path.c_str());
}

void print_out_of_memory() {
  // Written as it stands, without formatting: there may be no memory left to format it in.
  platform::write_console(platform::ConsoleStream::error,
                          "Fatal error, the program ran out of memory; free some memory (or raise "
                          "the limit on it) and run again.\n");
}

bool report_reached_standard_output() {
  if (standard_output_was_written()) {
    return true;
  }
  print_err("Fatal error while writing standard output; the report could not be shown in full.\n");
  return false;
}
