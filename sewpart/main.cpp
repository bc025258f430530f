// sewpart: checks the headers of a part set made by cutpart and joins the parts back into the
// file, or with -info reports what the set holds.
#include <string>
#include <vector>

#include "command_line.h"
#include "exit_status.h"
#include "join_run.h"
#include "memory_reserve.h"
#include "run_messages.h"

namespace {

// The program from its command line to its exit status.
int run_program(int argc, char** argv) {
  if (!prepare_process_for_run()) {
    return kJoinFailedStatus;
  }
  std::vector<std::string> arguments(argv, argv + argc);
  const HelpAnswer help = answer_join_help_request(arguments);
  if (help != HelpAnswer::none) {
    return help == HelpAnswer::shown ? kJoinHelpAnsweredStatus : kJoinFailedStatus;
  }
  JoinSettings settings;
  JoinCommandLineError error = parse_join_command_line(arguments, settings);
  if (error != JoinCommandLineError::none) {
    print_join_usage(error, settings.program_name);
    return kJoinFailedStatus;
  }
  return run_join(settings);
}

}  // namespace

int main(int argc, char** argv) {
  return run_reporting_lack_of_memory(run_program, argc, argv, kJoinFailedStatus);
}
