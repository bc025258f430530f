// cutpart: cuts a file into a numbered set of part files that sewpart joins back.
#include <string>
#include <vector>

#include "command_line.h"
#include "exit_status.h"
#include "run_messages.h"
#include "split_run.h"

int main(int argc, char** argv) {
  if (!prepare_process_for_run()) {
    return kSplitFailedStatus;
  }
  std::vector<std::string> arguments(argv, argv + argc);
  if (answer_split_help_request(arguments)) {
    return kSplitHelpAnsweredStatus;
  }
  SplitSettings settings;
  SplitCommandLineError error = parse_split_command_line(arguments, settings);
  if (error != SplitCommandLineError::none) {
    print_split_usage(error, settings.program_name);
    return kSplitFailedStatus;
  }
  return run_split(settings);
}
