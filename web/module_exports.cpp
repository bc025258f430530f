// What the page calls in the WebAssembly module: the programs' own command lines and runs, and
// the few format routines the page needs before a run (which dropped file is part 01, which
// part a file holds, which -filesize fits a source). Arguments and bytes come in one block of
// the module's memory that the page asks for with web_block.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "format/part_header.h"
#include "format/part_names.h"
#include "host/platform.h"
#include "join_program.h"
#include "part_layout.h"
#include "split_program.h"
#include "web_export.h"

namespace {

// The arguments of a command line, each ended by a zero byte; argument 0 is the program name.
std::vector<std::string> arguments_of(const char* block, int32_t length) {
  std::vector<std::string> arguments;
  std::string_view rest(block, static_cast<size_t>(length));
  while (!rest.empty()) {
    const size_t end = rest.find('\0');
    arguments.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return arguments;
}

}  // namespace

// A block of `size` bytes of the module's memory, for the page to fill; null when refused.
WEB_EXPORT(web_block) char* web_block(int32_t size) {
  return static_cast<char*>(std::malloc(static_cast<size_t>(size)));
}

WEB_EXPORT(web_release) void web_release(char* block) {
  std::free(block);
}

// cutpart with these arguments; returns the outcome of its run (RunOutcome).
WEB_EXPORT(web_cutpart) int32_t web_cutpart(const char* block, int32_t length) {
  return static_cast<int32_t>(run_cutpart(arguments_of(block, length)));
}

// sewpart with these arguments; returns the outcome of its run (RunOutcome).
WEB_EXPORT(web_sewpart) int32_t web_sewpart(const char* block, int32_t length) {
  return static_cast<int32_t>(run_sewpart(arguments_of(block, length)));
}

// The part count announced when the bytes begin with a first-part header, else 0.
WEB_EXPORT(web_first_part_count) int32_t web_first_part_count(const char* start, int32_t length) {
  FirstPartHeader header;
  const std::string_view bytes = take_header(std::string_view(start, static_cast<size_t>(length)));
  if (check_first_part_header(bytes, header) != FirstHeaderCheck::ok) {
    return 0;
  }
  return header.part_count;
}

// The smallest -filesize (in K) that writes a source of this size and name as one set; 0 when
// none does.
WEB_EXPORT(web_smallest_file_size)
int32_t web_smallest_file_size(double source_size, const char* name, int32_t length) {
  const SourceName source = decompose_source_name_for_parts(
      std::string_view(name, static_cast<size_t>(length)), platform::names_are_utf8());
  return smallest_file_size_that_fits(static_cast<int64_t>(source_size), source.name_field());
}
