// The requests a Unix user tries first on any program: --help and --version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class HelpRequest {
  none,     // an ordinary command line
  usage,    // --help, or -h or -? where no option of the program begins so
  version,  // --version
};

// What the command line asks for. Only an argument that stands alone (argument 0 is the
// program name) is a request; any other spelling, or the same word among other arguments,
// keeps its meaning as an option or a file name. `options` are the program's option names.
HelpRequest help_request(const std::vector<std::string>& arguments,
                         const std::vector<std::string_view>& options);

// What came of answering a command line that may be a request.
enum class HelpAnswer {
  none,       // not a request: the command line is for the run
  shown,      // the answer reached standard output (status 0)
  not_shown,  // standard output did not take it; the failure has been reported (status 1)
};

// Answers a request: the usage screen that `usage_screen` makes for the program name the user
// typed, on standard output, or the line "<program> <version>". An answer that standard output
// does not take whole is reported on standard error.
HelpAnswer answer_help_request(const std::vector<std::string>& arguments,
                               const std::vector<std::string_view>& options, const char* program,
                               std::string (*usage_screen)(const std::string& program_name));
