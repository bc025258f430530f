// The question asked before a part when a set is spread over several disks: in which directory
// is this part to be written or found?
#pragma once

#include <string>
#include <string_view>

#include "format/part_names.h"
#include "format/path_answer.h"
#include "host/platform.h"

// Finds the path of part `number` of the set: the output directory followed by the part file
// name. When `ask` is set, the directory is asked for first, on `dialogue` (standard output, or
// standard error when standard output carries the joiner's data) and standard input, until an
// answer is accepted; it then holds for this part and every later one. Prints the fatal message
// and returns false when standard input ends, or cannot be read, before an answer comes.
bool locate_part(const PartSetName& set, int16_t number, bool ask, platform::ConsoleStream dialogue,
                 std::string& output_directory, std::string& path);
