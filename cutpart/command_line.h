// The splitter's command line: cutpart [options] filename
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/help_request.h"

inline constexpr int32_t kDefaultPartSize = 12288;

struct SplitSettings {
  std::string program_name;
  int32_t part_size = kDefaultPartSize;  // bytes; 0 or less when -filesize gave no room
  std::string file_size_text;            // the last -filesize value as typed, or empty
  std::string output_directory;          // empty, or the -path value followed by '\'
  bool interactive = false;
  bool checksum_list = false;  // -checksum: write the set's checksum list beside the parts
  int recovery_count = 0;      // -recovery N: N recovery files beside the list (implies it)
  std::string source_path;
};

enum class SplitCommandLineError {
  none,
  no_arguments,                 // usage screen alone
  file_size_required,           // -filesize is the last argument
  path_required,                // -path is the last argument
  recovery_required,            // -recovery is the last argument
  recovery_count_out_of_range,  // -recovery N with N not from 1 to 99
  name_not_last,                // usage screen alone
  source_required,              // no file name, or an empty one
};

// Reads the arguments (argument 0 is the program name) into `settings`.
SplitCommandLineError parse_split_command_line(const std::vector<std::string>& arguments,
                                               SplitSettings& settings);

// Prints the message that goes with the error, then the usage screen, on standard error.
void print_split_usage(SplitCommandLineError error, const std::string& program_name);

// Answers --help, -h or -? alone with the usage screen on standard output, and --version alone
// with the line "cutpart <version>". None when the command line was neither;
// not_shown (reported) when standard output did not take the answer.
HelpAnswer answer_split_help_request(const std::vector<std::string>& arguments);
