/*
 * Recognises a lone help or version argument and prints its answer. help_request classifies the
 * command line and answer_help_request acts on the result. The short forms give way to the
 * program's own options, while --help and --version are compared whole, without looking at the
 * options.
 */
#include "run/help_request.h"

#include "run/console.h"

namespace {

bool some_option_begins_with(std::string_view text, const std::vector<std::string_view>& options) {
  for (std::string_view option : options) {
    // An option shorter than text cannot match. With an option "-header", "-h" matches and so
    // stays an ordinary argument.
    if (option.substr(0, text.size()) == text) {
      return true;
    }
  }
  return false;
}

bool is_short_help(std::string_view argument, const std::vector<std::string_view>& options) {
  return (argument == "-h" || argument == "-?") && !some_option_begins_with(argument, options);
}

}  // namespace

HelpRequest help_request(const std::vector<std::string>& arguments,
                         const std::vector<std::string_view>& options) {
  if (arguments.size() != 2) {
    return HelpRequest::none;
  }
  const std::string& argument = arguments[1];
  if (argument == "--help" || is_short_help(argument, options)) {
    return HelpRequest::usage;
  }
  if (argument == "--version") {
    return HelpRequest::version;
  }
  return HelpRequest::none;
}

HelpAnswer answer_help_request(const std::vector<std::string>& arguments,
                               const std::vector<std::string_view>& options, const char* program,
                               std::string (*usage_screen)(const std::string& program_name)) {
  switch (help_request(arguments, options)) {
    case HelpRequest::usage:
      // arguments[0] exists here, as a request is found only among exactly two arguments. The text
      // goes through %s so that a percent sign in it is not read as a format.
      print_out("%s", usage_screen(arguments[0]).c_str());
      // print_out returns nothing, so a failed write shows only here.
      if (!standard_output_was_written()) {
        print_err(
            "Fatal error while writing standard output; the usage screen could not be shown in "
            "full.\n");
        return HelpAnswer::not_shown;
      }
      return HelpAnswer::shown;
    case HelpRequest::version:
      print_out("%s %s\n", program, PARTSET_VERSION);
      if (!standard_output_was_written()) {
        print_err("Fatal error while writing standard output; the version could not be shown.\n");
        return HelpAnswer::not_shown;
      }
      return HelpAnswer::shown;
    case HelpRequest::none:
      break;
  }
  return HelpAnswer::none;
}
