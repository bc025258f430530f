#include "format/stored_name.h"

#include <cctype>

#include "format/utf8.h"

namespace {

unsigned char byte_at(std::string_view text, size_t at) {
  return static_cast<unsigned char>(text[at]);
}

bool is_in(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

// One character of a name as a terminal reads it: a byte, or a whole UTF-8 character.
struct NameCharacter {
  size_t length = 1;     // its bytes
  bool control = false;  // a C0 control, DEL, a C1 control or a bidirectional control
};

// True for the UTF-8 character of `length` bytes at `at` when it is a C1 control (U+0080 to
// U+009F) or a bidirectional control, which reorders what a terminal shows after it
// ("invoice<U+202E>fdp.exe" shows as "invoiceexe.pdf"): U+061C, U+200E, U+200F, U+202A to
// U+202E and U+2066 to U+2069.
bool is_control_character(std::string_view name, size_t at, size_t length) {
  const unsigned char lead = byte_at(name, at);
  const unsigned char second = byte_at(name, at + 1);
  if (length == 2) {
    return (lead == 0xC2 && second <= 0x9F) || (lead == 0xD8 && second == 0x9C);
  }
  if (length != 3 || lead != 0xE2) {
    return false;
  }
  const unsigned char third = byte_at(name, at + 2);
  return (second == 0x80 && (is_in(third, 0x8E, 0x8F) || is_in(third, 0xAA, 0xAE))) ||
         (second == 0x81 && is_in(third, 0xA6, 0xA9));
}

// The character at `at`. C1 controls (U+0080 to U+009F) count as controls both as UTF-8 and as
// single bytes 0x80 to 0x9F outside a UTF-8 character, which many terminals obey too.
NameCharacter character_at(std::string_view name, size_t at) {
  const unsigned char byte = byte_at(name, at);
  if (byte < 0x80) {
    return {1, byte < 0x20 || byte == 0x7F};
  }
  const size_t length = utf8_character_length(name, at);
  if (length == 0) {
    return {1, byte <= 0x9F};
  }
  return {length, is_control_character(name, at, length)};
}

bool holds_a_control_character(std::string_view name) {
  for (size_t at = 0; at < name.size();) {
    const NameCharacter character = character_at(name, at);
    if (character.control) {
      return true;
    }
    at += character.length;
  }
  return false;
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

// The digits Windows takes after COM and LPT: 0 to 9, and the superscripts one, two and three,
// as UTF-8 and as single bytes of the Windows-1252 code page.
bool is_port_digit(std::string_view digit) {
  if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') {
    return true;
  }
  for (std::string_view superscript :
       {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3", "\xB9", "\xB2", "\xB3"}) {
    if (digit == superscript) {
      return true;
    }
  }
  return false;
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM or LPT with a port digit name devices on
// Windows, in any case, also with an extension and with blanks before it ("NUL .TXT").
bool is_windows_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') {
    stem.remove_suffix(1);
  }
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equals_ignoring_case(stem, device)) {
      return true;
    }
  }
  if (stem.size() < 4) {
    return false;
  }
  const std::string_view port = stem.substr(0, 3);
  return (equals_ignoring_case(port, "COM") || equals_ignoring_case(port, "LPT")) &&
         is_port_digit(stem.substr(3));
}

}  // namespace

FileNameFault file_name_fault(std::string_view name, bool windows_rules) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\:") != std::string_view::npos) {
    return FileNameFault::not_a_file_name;
  }
  if (holds_a_control_character(name)) {
    return FileNameFault::control_character;
  }
  if (!windows_rules) {
    return FileNameFault::none;
  }
  if (is_windows_device_name(name)) {
    return FileNameFault::device_name;
  }
  if (name.back() == '.' || name.back() == ' ') {
    return FileNameFault::trimmed_by_windows;
  }
  return FileNameFault::none;
}

bool is_plain_file_name(std::string_view name, bool windows_rules) {
  return file_name_fault(name, windows_rules) == FileNameFault::none;
}

std::string printable_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (size_t at = 0; at < name.size();) {
    const NameCharacter character = character_at(name, at);
    for (size_t i = 0; i < character.length; ++i) {
      const unsigned char byte = byte_at(name, at + i);
      if (!character.control) {
        shown += static_cast<char>(byte);
        continue;
      }
      shown += '\\';
      shown += static_cast<char>('0' + (byte >> 6));
      shown += static_cast<char>('0' + ((byte >> 3) & 7));
      shown += static_cast<char>('0' + (byte & 7));
    }
    at += character.length;
  }
  return shown;
}
