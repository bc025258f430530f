#include "split_program.h"

#include "command_line.h"
#include "exit_status.h"
#include "run/process_start.h"
#include "split_run.h"

int run_cutpart(const std::vector<std::string>& arguments) {
  if (!prepare_process_for_run()) {
    return kSplitFailedStatus;
  }
  const HelpAnswer help = answer_split_help_request(arguments);
  if (help != HelpAnswer::none) {
    return help == HelpAnswer::shown ? kSplitHelpAnsweredStatus : kSplitFailedStatus;
  }
  SplitSettings settings;
  const SplitCommandLineError error = parse_split_command_line(arguments, settings);
  if (error != SplitCommandLineError::none) {
    print_split_usage(error, settings.program_name);
    return kSplitFailedStatus;
  }
  return run_split(settings);
}
