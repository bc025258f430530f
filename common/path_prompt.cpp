#include "path_prompt.h"

#include <string>

#include "console.h"
#include "platform.h"
#include "run_messages.h"

namespace {

// Set when standard input could not be read (not an end of input) at a question.
bool answer_unreadable = false;

bool is_control_byte(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

bool apply_path_answer(std::string_view answer, std::string& output_directory) {
  if (answer.find(' ') != std::string_view::npos) {
    return false;
  }
  for (char c : answer) {
    if (is_control_byte(c)) {
      return false;
    }
  }
  if (answer.empty()) {
    return true;
  }
  bool ends_with_separator = answer.back() == '\\' || answer.back() == ':';
  size_t new_length = answer.size() + (ends_with_separator ? 0 : 1);
  if (new_length > kMaxAnswerLength) {
    return false;
  }
  output_directory = std::string(answer);
  if (!ends_with_separator) {
    output_directory += '\\';
  }
  return true;
}

bool ask_part_directory(std::string_view base_name, std::string_view two_digits,
                        std::string_view part_extension, std::string& output_directory) {
  for (;;) {
    const std::string shown_default =
        output_directory.empty() ? std::string("current directory") : output_directory;
    print_out("Enter path for %.*s%.*s%.*s (Return for %s) :\n", static_cast<int>(base_name.size()),
              base_name.data(), static_cast<int>(two_digits.size()), two_digits.data(),
              static_cast<int>(part_extension.size()), part_extension.data(),
              shown_default.c_str());
    std::string line;
    switch (platform::read_console_line(line)) {
      case platform::ConsoleLine::read:
        break;
      case platform::ConsoleLine::ended:
        return false;
      case platform::ConsoleLine::failed:
        answer_unreadable = true;
        return false;
    }
    if (apply_path_answer(line, output_directory)) {
      return true;
    }
    print_out("Invalid path name.\n");
  }
}

void print_no_answer(std::string_view base_name, std::string_view two_digits,
                     std::string_view part_extension) {
  if (answer_unreadable) {
    print_read_failed("standard input");
    return;
  }
  const std::string part_name =
      std::string(base_name) + std::string(two_digits) + std::string(part_extension);
  print_err(
      "Fatal error, input ended before a path was given for %s; answer each prompt, or run "
      "without -interactive.\n",
      part_name.c_str());
}
