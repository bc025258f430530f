#include "run_messages.h"

#include <new>

#include "console.h"
#include "platform.h"

std::unique_ptr<char[]> allocate_transfer_buffer(ProgressStream progress) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferBufferSize]);
  if (!buffer) {
    print_err("Fatal error, unable to allocate memory block of %ld bytes\n",
              static_cast<long>(kTransferBufferSize));
    return nullptr;
  }
  print_progress(progress, "Using buffer size of %ld bytes.\n",
                 static_cast<long>(kTransferBufferSize));
  return buffer;
}

void print_open_for_input_failed(const std::string& path) {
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
