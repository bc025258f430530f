/*
 * Wraps the platform's process preparation so that a failure prints one fatal message and comes
 * back as false.
 */
#include "run/process_start.h"

#include "host/platform.h"
#include "run/console.h"

bool prepare_process_for_run() {
  if (platform::prepare_process()) {
    return true;
  }
  print_err(
      "Fatal error, a closed standard input, output or error cannot be opened on the null "
      "device; start the program with all three open.\n");
  return false;
}
