// Names of the part files: how both programs take a path apart and put a part path together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The extension every part file of a set takes when the source name has one.
inline constexpr std::string_view kPartExtension = ".spt";

// The base name keeps at most this many bytes.
inline constexpr size_t kBaseNameLength = 6;

// What every part file name of a set is made of: base name, part number, part extension
// (REPORT + 01 + .spt, REPORT + 100 + .spt). Both programs build part paths from it.
struct PartSetName {
  std::string base_name;       // at most six bytes in a set the splitter writes
  std::string part_extension;  // ".spt", or empty
};

// The source path taken apart by the splitter.
struct SourceName {
  PartSetName set;               // base name (before the cut to six bytes) and part extension
  std::string source_extension;  // from the component's first '.' to its end, or empty
  // The name field of the headers: base name and source extension.
  std::string name_field() const { return set.base_name + source_extension; }
};

// The first part's path taken apart by the joiner.
struct FirstPartPath {
  std::string directory_prefix;  // up to and including the last separator, or empty
  PartSetName set;  // the component before its first '.' without its last two bytes; the
                    // extension from that '.' to the end, taken as the part extension
};

// Index just past the last '\', ':' or '/' of the path; 0 when it has none.
size_t last_component_start(std::string_view path);

SourceName decompose_source_name(std::string_view source_path);

// Cuts a base name to its first six bytes. When names are UTF-8, the cut moves back to the
// start of a character rather than split it, and drops stray continuation bytes (at most three)
// that stand just before it after a whole character or an ASCII byte, which is kept.
std::string cut_base_name(std::string_view base_name, bool names_are_utf8);

// The source path taken apart as the part names take it: decompose_source_name with the base
// name cut to six bytes (cut_base_name). The splitter and the page name a set by it.
SourceName decompose_source_name_for_parts(std::string_view source_path, bool names_are_utf8);

FirstPartPath decompose_first_part_path(std::string_view first_part_path);

// The part number as part file names and continuation headers write it: two digits for 1 to 99
// ("01" to "99"), and from 100 on as many decimal digits as it takes ("100" to "32767").
std::string part_number_text(int16_t part_number);
// The number of characters part_number_text gives for this part number (any number from 1 on,
// for the arithmetic of sets larger than any that is written).
size_t part_number_width(int64_t part_number);

// The part file name of part `number`: REPORT01.spt, REPORT100.spt.
std::string part_file_name(const PartSetName& set, int16_t number);

// The number of the part that `name` names in the set (part_file_name's inverse): 17 for
// REPORT17.spt, 100 for REPORT100.spt; 0 when it names no part of the set (REPORT7.spt,
// REPORT0100.spt, another base name or extension).
int part_number_in_name(const PartSetName& set, std::string_view name);

// The part path of part `number`: the directory (empty, or ending with '\\', ':' or '/') and
// the part file name, with nothing between them.
std::string part_path(std::string_view directory, const PartSetName& set, int16_t number);
