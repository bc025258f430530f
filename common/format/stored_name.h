// A name read from a part file is outside input: what it may name, and how it is shown.
#pragma once

#include <string>
#include <string_view>

// Why a name cannot be used as a plain file name in the current directory.
enum class FileNameFault {
  none,
  // Empty, "." or "..", or holds '/', '\' or ':'.
  not_a_file_name,
  // A C0 control (below 0x20), DEL (0x7F), a C1 control (U+0080 to U+009F as UTF-8, or a
  // byte 0x80 to 0x9F outside a UTF-8 character), or a bidirectional control (U+061C, U+200E,
  // U+200F, U+202A to U+202E, U+2066 to U+2069), which reorders the characters shown after it.
  control_character,
  // With Windows rules: a device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9,
  // LPT0-LPT9, COM and LPT with a superscript 1, 2 or 3), in any case, with or without an
  // extension, also with blanks before the extension ("NUL .TXT").
  device_name,
  // With Windows rules: ends in a dot or a blank, which Windows drops.
  trimmed_by_windows,
};

// The first fault of `name` in the order of the enum, or none. Valid UTF-8 (é, ü, CJK) is no
// fault.
FileNameFault file_name_fault(std::string_view name, bool windows_rules);

// True when `name` can be used as the rebuilt file's name in the current directory without
// leaving it or naming anything but a file there: file_name_fault finds nothing.
bool is_plain_file_name(std::string_view name, bool windows_rules);

// The name as it may be printed: every byte of a control character (C0, DEL, C1, bidi; see
// FileNameFault) is shown as a backslash and three octal digits ("\033" for ESC, "\302\233" for
// U+009B as UTF-8), so that a name cannot move the cursor, clear the screen or forge a line.
// Other bytes, valid UTF-8 included, stay as they are.
std::string printable_name(std::string_view name);
