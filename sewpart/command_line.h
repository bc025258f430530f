// The joiner's command line: sewpart [options] firstpart
#pragma once

#include <string>
#include <vector>

#include "run/help_request.h"

struct JoinSettings {
  std::string program_name;
  std::string first_part_path;
  std::string output_filename;  // empty: the name stored in part 01
  bool interactive = false;
  bool information = false;
  bool repair = false;  // -repair: lost parts rebuilt from the recovery files are written back
};

enum class JoinCommandLineError {
  none,
  no_arguments,       // usage screen alone
  filename_required,  // -filename is the last argument
  path_not_last,      // usage screen alone
  source_required,    // no first part named, or an empty name
};

// Reads the arguments (argument 0 is the program name) into `settings`.
JoinCommandLineError parse_join_command_line(const std::vector<std::string>& arguments,
                                             JoinSettings& settings);

// Prints the message that goes with the error, then the usage screen, on standard error.
void print_join_usage(JoinCommandLineError error, const std::string& program_name);

// Answers --help, -h or -? alone with the usage screen on standard output, and --version alone
// with the line "sewpart <version>". None when the command line was neither;
// not_shown (reported) when standard output did not take the answer.
HelpAnswer answer_join_help_request(const std::vector<std::string>& arguments);

// The two lines that open both the usage screen and the information report.
inline constexpr const char* kJoinBanner = "\n\n";
