#include "command_line.h"

#include "format/decimal.h"
#include "format/option_match.h"
#include "format/recovery_header.h"
#include "run/console.h"
#include "run/help_request.h"

namespace {

// The options, in the order an argument is tested against them. Every option of the splitter
// may be abbreviated to two characters.
enum SplitOption {
  kFileSizeOption,
  kPathOption,
  kInteractiveOption,
  kChecksumOption,
  kRecoveryOption
};
constexpr OptionSpec kSplitOptions[] = {
    {"-filesize", 2, true},  {"-path", 2, true},     {"-interactive", 2, false},
    {"-checksum", 2, false}, {"-recovery", 2, true},
};

// The usage screen, naming the program as it was started.
std::string usage_screen(const std::string& program_name) {
  // The usage screen is fixed text, byte for byte: its option line names "default = 1420",
  // although the part size without -filesize is 12288 bytes, and only -filesize sets another.
  return "\n\n"
         "Usage : " +
         program_name +
         " [options] <filename>\n\n"
         "Options (can be abbreviated) :\n"
         "    -filesize     [filesize in K]          default = 1420\n"
         "    -path         [new path]\n"
         "    -interactive\n"
         "    -checksum\n"
         "    -recovery     [number of recovery files, 1 to 99]\n";
}

// The output directory that a -path value gives: the value followed by '\\', or the current
// directory (empty) for an empty value, which would otherwise name the root of the disk.
std::string output_directory_of(const std::string& path_value) {
  return path_value.empty() ? std::string() : path_value + '\\';
}

int32_t part_size_from_kilobytes(const std::string& value) {
  return static_cast<int32_t>(read_decimal_low_16_bits(value)) * 1024;
}

// The number of recovery files a -recovery value asks for, or 0 when it asks for none or more
// than a set can name.
int recovery_count_from(const std::string& value) {
  const int64_t count = read_decimal_unreduced(value);
  return count >= 1 && count <= kMaxRecoveryFiles ? static_cast<int>(count) : 0;
}

SplitCommandLineError missing_value_error(int option) {
  switch (option) {
    case kFileSizeOption:
      return SplitCommandLineError::file_size_required;
    case kPathOption:
      return SplitCommandLineError::path_required;
    default:
      return SplitCommandLineError::recovery_required;
  }
}

}  // namespace

SplitCommandLineError parse_split_command_line(const std::vector<std::string>& arguments,
                                               SplitSettings& settings) {
  settings.program_name = arguments.empty() ? std::string() : arguments[0];
  if (arguments.size() <= 1) {
    return SplitCommandLineError::no_arguments;
  }
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool is_last = i + 1 == arguments.size();
    const int option = selected_option(argument, kSplitOptions);
    if (option >= 0 && kSplitOptions[option].takes_value && is_last) {
      return missing_value_error(option);
    }
    switch (option) {
      case kFileSizeOption:
        settings.file_size_text = arguments[++i];
        settings.part_size = part_size_from_kilobytes(settings.file_size_text);
        break;
      case kPathOption:
        settings.output_directory = output_directory_of(arguments[++i]);
        break;
      case kInteractiveOption:
        settings.interactive = true;
        break;
      case kChecksumOption:
        settings.checksum_list = true;
        break;
      case kRecoveryOption:
        settings.recovery_count = recovery_count_from(arguments[++i]);
        settings.checksum_list = true;
        if (settings.recovery_count == 0) {
          return SplitCommandLineError::recovery_count_out_of_range;
        }
        break;
      default:
        settings.source_path = argument;
        if (!is_last) {
          return SplitCommandLineError::name_not_last;
        }
    }
  }
  if (settings.source_path.empty()) {
    return SplitCommandLineError::source_required;
  }
  return SplitCommandLineError::none;
}

void print_split_usage(SplitCommandLineError error, const std::string& program_name) {
  switch (error) {
    case SplitCommandLineError::file_size_required:
      print_err("File size required\n\n");
      break;
    case SplitCommandLineError::path_required:
      print_err("Path required\n\n");
      break;
    case SplitCommandLineError::recovery_required:
      print_err("Recovery count required\n\n");
      break;
    case SplitCommandLineError::recovery_count_out_of_range:
      print_err(
          "Fatal error, -recovery takes a number of recovery files; give one from 1 to 99.\n\n");
      break;
    case SplitCommandLineError::source_required:
      print_err("Source filename required\n\n");
      break;
    case SplitCommandLineError::none:
    case SplitCommandLineError::no_arguments:
    case SplitCommandLineError::name_not_last:
      break;
  }
  print_err("%s", usage_screen(program_name).c_str());
}

HelpAnswer answer_split_help_request(const std::vector<std::string>& arguments) {
  return answer_help_request(arguments, option_names(kSplitOptions), "cutpart", usage_screen);
}
