/*
 * Judges and displays file names that come from outside. is_plain_file_name refuses a name on the
 * first rule it breaks, with the Windows rules applied last and on request, while printable_name
 * escapes instead of refusing. Both rely on is_control_byte, so the control bytes one rejects are
 * those the other escapes.
 */
#include "stored_name.h"

#include <cctype>

namespace {

bool is_control_byte(char c) {
  // char may be signed: without the cast, UTF-8 bytes from 0x80 up would be negative and count as
  // below 0x20.
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 name devices on Windows, also with an extension.
bool is_windows_device_name(std::string_view name) {
  // "NUL.tar.gz" gives the stem "NUL"; without a dot, find returns npos and the stem is the whole
  // name.
  const std::string_view stem = name.substr(0, name.find('.'));
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (equals_ignoring_case(stem, device)) {
      return true;
    }
  }
  // Exactly one digit from 1 to 9 may follow the prefix, so "COM0" and "COM10" are ordinary names.
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
    const std::string_view prefix = stem.substr(0, 3);
    return equals_ignoring_case(prefix, "COM") || equals_ignoring_case(prefix, "LPT");
  }
  return false;
}

}  // namespace

bool is_plain_file_name(std::string_view name, bool windows_rules) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\:") != std::string_view::npos) {
    return false;
  }
  for (char c : name) {
    if (is_control_byte(c)) {
      return false;
    }
  }
  if (windows_rules) {
    const char last = name.back();
    return last != '.' && last != ' ' && !is_windows_device_name(name);
  }
  return true;
}

std::string printable_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (char c : name) {
    if (!is_control_byte(c)) {
      shown += c;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(c);
    shown += '\\';
    // ESC is 0x1B, or 27: 27 >> 6 is 0, (27 >> 3) & 7 is 3 and 27 & 7 is 3, which gives \033.
    shown += static_cast<char>('0' + (byte >> 6));
    shown += static_cast<char>('0' + ((byte >> 3) & 7));
    shown += static_cast<char>('0' + (byte & 7));
  }
  return shown;
}
