/*
 * Turns the joiner's arguments into a JoinSettings or a single error, and prints the usage screen
 * that goes with a refusal. The parser and the help request share one option table. Parsing stops
 * at the first error, so the settings may then be only partly filled; the program name is already
 * set by then, because the usage screen needs it.
 */
#include "command_line.h"

#include "format/option_match.h"
#include "run/console.h"
#include "run/help_request.h"

namespace {

// The options, in the order an argument is tested against them: -interactive comes before
// -info, so -i and -in select it, and -info needs three characters.
enum JoinOption { kFilenameOption, kInteractiveOption, kInfoOption, kRepairOption };
// The rows stand in the order of JoinOption, because the parser's switch compares the selected row
// with those enumerators; an option is added to both at the same place.
constexpr OptionSpec kJoinOptions[] = {
    {"-filename", 2, true},
    {"-interactive", 2, false},
    {"-info", 3, false},
    {"-repair", 2, false},
};

// The usage screen, naming the program as it was started.
std::string usage_screen(const std::string& program_name) {
  return std::string(kJoinBanner) + "Usage : " + program_name +
         " [options] <filename>\n\n"
         "Options (can be abbreviated) :\n"
         "    -filename     [new filename]\n"
         "    -interactive\n"
         "    -info\n"
         "    -repair\n";
}

}  // namespace

JoinCommandLineError parse_join_command_line(const std::vector<std::string>& arguments,
                                             JoinSettings& settings) {
  settings.program_name = arguments.empty() ? std::string() : arguments[0];
  if (arguments.size() <= 1) {
    return JoinCommandLineError::no_arguments;
  }
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool is_last = i + 1 == arguments.size();
    switch (selected_option(argument, kJoinOptions)) {
      case kFilenameOption:
        if (is_last) {
          return JoinCommandLineError::filename_required;
        }
        // The value is consumed here whatever it looks like: "-filename -info a.01" sets the
        // output name to "-info" and goes on at a.01.
        settings.output_filename = arguments[++i];
        break;
      case kInteractiveOption:
        settings.interactive = true;
        break;
      case kInfoOption:
        settings.information = true;
        break;
      case kRepairOption:
        settings.repair = true;
        break;
      default:
        // An argument that selects no option lands here, a mistyped one included, and is accepted
        // as the path only in last place.
        settings.first_part_path = argument;
        if (!is_last) {
          return JoinCommandLineError::path_not_last;
        }
    }
  }
  // Reached with options alone, or with an empty last argument.
  if (settings.first_part_path.empty()) {
    return JoinCommandLineError::source_required;
  }
  return JoinCommandLineError::none;
}

void print_join_usage(JoinCommandLineError error, const std::string& program_name) {
  switch (error) {
    case JoinCommandLineError::filename_required:
      print_err("Filename required\n\n");
      break;
    case JoinCommandLineError::source_required:
      print_err("Source filename required\n\n");
      break;
    case JoinCommandLineError::none:
    case JoinCommandLineError::no_arguments:
    case JoinCommandLineError::path_not_last:
      break;
  }
  print_err("%s", usage_screen(program_name).c_str());
}

HelpAnswer answer_join_help_request(const std::vector<std::string>& arguments) {
  return answer_help_request(arguments, option_names(kJoinOptions), "sewpart", usage_screen);
}
