// A name read from a part file is outside input: what it may name, and how it is shown.
#pragma once

#include <string>
#include <string_view>

// True when `name` can be used as the rebuilt file's name in the current directory without
// leaving it or naming anything but a file there: not empty, not "." or "..", no '/', '\' or
// ':', no control byte (below 0x20, or 0x7F). With `windows_rules`, also not a device name that
// Windows reserves (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, with or without an
// extension) and not ending in a dot or a blank, which Windows drops.
bool is_plain_file_name(std::string_view name, bool windows_rules);

// The name as it may be printed: every control byte (below 0x20, and 0x7F) is shown as a
// backslash and three octal digits ("\033" for ESC), so that a name cannot move the cursor,
// clear the screen or forge a line. Other bytes, UTF-8 included, stay as they are.
std::string printable_name(std::string_view name);
