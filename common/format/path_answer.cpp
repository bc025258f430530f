/*
 * Checks an answer completely before assigning it, so a refusal leaves the output directory as it
 * was.
 */
#include "format/path_answer.h"

#include <string>

namespace {

// Without the cast, bytes from 0x80 up would count as control bytes wherever char is signed, being
// negative.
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
