// sewpart: checks the headers of a part set made by cutpart and joins the parts back into the
// file, or with -info reports what the set holds.
#include <new>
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

// Memory that cannot be had anywhere in the run (a name, a list of parts) ends it with a
// message and status 1, never with an abort.
int main(int argc, char** argv) {
  if (!reserve_memory_for_its_lack()) {
    print_out_of_memory();
    return kJoinFailedStatus;
  }
  try {
    return run_program(argc, argv);
  } catch (const std::bad_alloc&) {
    print_out_of_memory();
    return kJoinFailedStatus;
  }
}
