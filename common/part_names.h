// Names of the part files: how both programs take a path apart and put a part path together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The extension every part file of a set takes when the source name has one.
inline constexpr std::string_view kPartExtension = ".spt";

// The base name keeps at most this many bytes.
inline constexpr size_t kBaseNameLength = 6;

// The source path taken apart by the splitter.
struct SourceName {
  std::string base_name;         // last component up to its first '.'
  std::string source_extension;  // from that '.' to the end, or empty
  std::string part_extension;    // ".spt" when the component has a '.', else empty
};

// The first part's path taken apart by the joiner.
struct FirstPartPath {
  std::string directory_prefix;  // up to and including the last separator, or empty
  std::string base_name;         // component before its first '.', without its last two bytes
  std::string extension;         // from the component's first '.' to its end, or empty
};

// Index just past the last '\', ':' or '/' of the path; 0 when it has none.
size_t last_component_start(std::string_view path);

SourceName decompose_source_name(std::string_view source_path);

// Cuts a base name to its first six bytes. When names are UTF-8, the cut moves back to the
// start of a character rather than split it.
std::string cut_base_name(std::string_view base_name, bool names_are_utf8);

FirstPartPath decompose_first_part_path(std::string_view first_part_path);

// "01" to "99" for part numbers 1 to 99.
std::string two_digit_number(int16_t part_number);

std::string compose_part_path(std::string_view output_directory, std::string_view base_name,
                              std::string_view two_digits, std::string_view part_extension);
