// How an answer to the path prompt changes the directory of the parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest answer line, and longest output directory an answer may make.
inline constexpr size_t kMaxAnswerLength = 255;

// Applies one answer line to the output directory. An empty answer keeps the directory; any
// other becomes the directory, with a '\' appended unless it ends with '\' or ':'. Returns
// false, leaving the directory unchanged, when the answer is refused: it holds a blank or a
// control byte (below 0x20, a tab and a NUL included, or 0x7F), or it (with the appended '\')
// would be longer than 255 characters.
bool apply_path_answer(std::string_view answer, std::string& output_directory);
