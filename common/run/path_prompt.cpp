/*
 * Builds the path of a part file, asking for its directory first when told to. ask_part_directory
 * repeats the question until apply_path_answer takes the line or input stops, and locate_part
 * turns the outcome into a path or a fatal message. output_directory is the caller's string, so an
 * accepted answer is the default offered when it is passed in again.
 */
#include "run/path_prompt.h"

#include <string>

#include "run/console.h"
#include "run/run_messages.h"

namespace {

enum class Answer { accepted, input_ended, input_unreadable };

// Asks for the directory of one part until an answer is accepted, on `dialogue` and standard
// input.
Answer ask_part_directory(const std::string& part_name, platform::ConsoleStream dialogue,
                          std::string& output_directory) {
  for (;;) {
    const std::string shown_default =
        output_directory.empty() ? std::string("current directory") : output_directory;
    print_progress(dialogue, "Enter path for %s (Return for %s) :\n", part_name.c_str(),
                   shown_default.c_str());
    std::string line;
    switch (read_console_line(line)) {
      case ConsoleLine::read:
        break;
      case ConsoleLine::ended:
        return Answer::input_ended;
      case ConsoleLine::failed:
        return Answer::input_unreadable;
    }
    if (apply_path_answer(line, output_directory)) {
      return Answer::accepted;
    }
    print_progress(dialogue, "Invalid path name.\n");
  }
}

}  // namespace

bool locate_part(const PartSetName& set, int16_t number, bool ask, platform::ConsoleStream dialogue,
                 std::string& output_directory, std::string& path) {
  const std::string name = part_file_name(set, number);
  // Without ask, output_directory is used as it stands and standard input is not touched.
  switch (ask ? ask_part_directory(name, dialogue, output_directory) : Answer::accepted) {
    case Answer::accepted:
      // Joined without a separator, so output_directory must be empty or already end in one:
      // "out/" and "a.001" give "out/a.001".
      path = output_directory + name;
      return true;
    case Answer::input_unreadable:
      print_read_failed("standard input");
      return false;
    case Answer::input_ended:
      print_err(
          "Fatal error, input ended before a path was given for %s; answer each prompt, or run "
          "without -interactive.\n",
          name.c_str());
      return false;
  }
  return false;
}
