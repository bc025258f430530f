// The question asked before a part when a set is spread over several disks: in which directory
// is this part to be written or found?
#pragma once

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

// Prints the fatal message for a question that got no answer: standard input ended, or could
// not be read ("Fatal error while reading standard input").
void print_no_answer(std::string_view base_name, std::string_view two_digits,
                     std::string_view part_extension);

// Asks for the directory of one part until an answer is accepted, on standard output and
// standard input. Returns false when standard input ends, or cannot be read, before an answer
// comes.
bool ask_part_directory(std::string_view base_name, std::string_view two_digits,
                        std::string_view part_extension, std::string& output_directory);
