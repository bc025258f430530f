// The question asked before a part when a set is spread over several disks: in which directory
// is this part to be written or found?
#pragma once

#include <string>
#include <string_view>

#include "part_names.h"
#include "platform.h"

// Longest answer line, and longest output directory an answer may make.
inline constexpr size_t kMaxAnswerLength = 255;

// Applies one answer line to the output directory. An empty answer keeps the directory; any
// other becomes the directory, with a '\' appended unless it ends with '\' or ':'. Returns
// false, leaving the directory unchanged, when the answer is refused: it holds a blank or a
// control byte (below 0x20, a tab and a NUL included, or 0x7F), or it (with the appended '\')
// would be longer than 255 characters.
bool apply_path_answer(std::string_view answer, std::string& output_directory);

// Finds the path of part `number` of the set: the output directory followed by the part file
// name. When `ask` is set, the directory is asked for first, on `dialogue` (standard output, or
// standard error when standard output carries the joiner's data) and standard input, until an
// answer is accepted; it then holds for this part and every later one. Prints the fatal message
// and returns false when standard input ends, or cannot be read, before an answer comes.
bool locate_part(const PartSetName& set, int16_t number, bool ask, platform::ConsoleStream dialogue,
                 std::string& output_directory, std::string& path);
