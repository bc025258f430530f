/*
 * Takes one run from its arguments to its outcome, stopping at the first step that settles it.
 */
#include "join_program.h"

#include "command_line.h"
#include "join_run.h"
#include "run/process_start.h"

RunOutcome run_sewpart(const std::vector<std::string>& arguments) {
  if (!prepare_process_for_run()) {
    return RunOutcome::refused;
  }
  // Help comes before parsing, because the parser takes an argument that selects no option as the
  // first part's path.
  const HelpAnswer help = answer_join_help_request(arguments);
  if (help != HelpAnswer::none) {
    return help == HelpAnswer::shown ? RunOutcome::help_answered : RunOutcome::refused;
  }
  JoinSettings settings;
  const JoinCommandLineError error = parse_join_command_line(arguments, settings);
  if (error != JoinCommandLineError::none) {
    print_join_usage(error, settings.program_name);
    return RunOutcome::refused;
  }
  return run_join(settings);
}
