// The lines of a checksum list in the format that `sha256sum -c` reads: 64 hexadecimal digits,
// a blank, a blank or an asterisk, the file name; and the SHA-256 digest they carry. Plain text
// routines: the digest itself is computed by the host (host/sha256.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kDigestSize = 32;
using Digest = std::array<uint8_t, kDigestSize>;

// Hexadecimal digits of a digest as a list writes them.
inline constexpr size_t kDigestHexLength = 2 * kDigestSize;

// 64 lower-case hexadecimal digits.
std::string digest_to_hex(const Digest& digest);

// What one line of a checksum list holds.
enum class ListLineKind {
  entry,      // a digest and a file name
  comment,    // begins with '#': the reader skips it
  malformed,  // anything else: not a line of a checksum list
};

struct ListEntry {
  Digest digest{};
  std::string name;     // unescaped: as the file is named
  bool binary = false;  // '*' before the name (read as bytes); a blank means text mode
};

// Reads one line of a list, without its line end (a carriage return before it is taken as part
// of the line end and dropped). An entry is 64 hexadecimal digits (in either case), a blank, then
// a blank or '*', then a name that is not empty. A line that begins with '\' holds an escaped
// name: "\\" stands for a backslash, "\n" for a line feed, "\r" for a carriage return; any other
// escape makes the line malformed.
ListLineKind parse_list_line(std::string_view line, ListEntry& entry);

// One entry line, line end included, in binary mode ('*'). A name that holds a backslash, a
// line feed or a carriage return is escaped as the reader expects it.
std::string write_list_line(const Digest& digest, std::string_view name);
