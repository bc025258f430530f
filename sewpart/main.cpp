// sewpart: checks the headers of a part set made by cutpart and joins the parts back into the
// file, or with -info reports what the set holds.
#include <string>
#include <vector>

#include "command_line.h"
#include "join_run.h"
#include "run_messages.h"

int main(int argc, char** argv) {
  if (!prepare_process_for_run()) {
    return 1;
  }
  std::vector<std::string> arguments(argv, argv + argc);
  if (answer_join_help_request(arguments)) {
    return 0;
  }
  JoinSettings settings;
  JoinCommandLineError error = parse_join_command_line(arguments, settings);
  if (error != JoinCommandLineError::none) {
    print_join_usage(error, settings.program_name);
    return 1;
  }
  return run_join(settings);
}
