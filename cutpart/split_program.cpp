/*
 * Takes raw arguments to an outcome through process preparation, help, parsing and the split,
 * stopping at the first stage that settles it.
 */
#include "split_program.h"

#include "command_line.h"
#include "run/process_start.h"
#include "split_run.h"

RunOutcome run_cutpart(const std::vector<std::string>& arguments) {
  if (!prepare_process_for_run()) {
    return RunOutcome::refused;
  }
  const HelpAnswer help = answer_split_help_request(arguments);
  if (help != HelpAnswer::none) {
    // A help answer other than shown ends as refused, before parsing.
    return help == HelpAnswer::shown ? RunOutcome::help_answered : RunOutcome::refused;
  }
  SplitSettings settings;
  const SplitCommandLineError error = parse_split_command_line(arguments, settings);
  if (error != SplitCommandLineError::none) {
    // The parse has failed here, so program_name holds only what was stored before the error.
    print_split_usage(error, settings.program_name);
    return RunOutcome::refused;
  }
  return run_split(settings);
}
