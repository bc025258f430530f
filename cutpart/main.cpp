// cutpart: cuts a file into a numbered set of part files that sewpart joins back.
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

int main(int argc, char** argv) {
  return run_reporting_lack_of_memory(run_program, argc, argv, kSplitFailedStatus);
}
