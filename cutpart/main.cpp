// cutpart: cuts a file into a numbered set of part files that sewpart joins back.
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "exit_status.h"
#include "memory_reserve.h"
#include "run_messages.h"
#include "split_run.h"

namespace {

// The program from its command line to its exit status.
int run_program(int argc, char** argv) {
  if (!prepare_process_for_run()) {
    return kSplitFailedStatus;
  }
  std::vector<std::string> arguments(argv, argv + argc);
  const HelpAnswer help = answer_split_help_request(arguments);
  if (help != HelpAnswer::none) {
    return help == HelpAnswer::shown ? kSplitHelpAnsweredStatus : kSplitFailedStatus;
  }
  SplitSettings settings;
  SplitCommandLineError error = parse_split_command_line(arguments, settings);
  if (error != SplitCommandLineError::none) {
    print_split_usage(error, settings.program_name);
    return kSplitFailedStatus;
  }
  return run_split(settings);
}

}  // namespace

// Memory that cannot be had anywhere in the run (a name, a list of parts) ends it with a
// message and status 1, never with an abort.
int main(int argc, char** argv) {
  if (!reserve_memory_for_its_lack()) {
    print_out_of_memory();
    return kSplitFailedStatus;
  }
  try {
    return run_program(argc, argv);
  } catch (const std::bad_alloc&) {
    print_out_of_memory();
    return kSplitFailedStatus;
  }
}
