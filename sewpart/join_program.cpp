#include "join_program.h"

#include "command_line.h"
#include "exit_status.h"
#include "join_run.h"
#include "run/process_start.h"

int run_sewpart(const std::vector<std::string>& arguments) {
  if (!prepare_process_for_run()) {
    return kJoinFailedStatus;
  }
  const HelpAnswer help = answer_join_help_request(arguments);
  if (help != HelpAnswer::none) {
    return help == HelpAnswer::shown ? kJoinHelpAnsweredStatus : kJoinFailedStatus;
  }
  JoinSettings settings;
  const JoinCommandLineError error = parse_join_command_line(arguments, settings);
  if (error != JoinCommandLineError::none) {
    print_join_usage(error, settings.program_name);
    return kJoinFailedStatus;
  }
  return run_join(settings);
}
