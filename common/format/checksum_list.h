// The checksum list of a part set: a text file beside the parts, in the format that
// `sha256sum -c` reads, with one line for every part file (header included) and one for the
// file the set rebuilds, under its stored name. Its name is the set's base name with the
// extension ".sha256" (REPORT.sha256 beside REPORT01.spt), so that it sorts with the set and a
// glob of the base name carries it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/checksum_line.h"
#include "format/part_names.h"

inline constexpr std::string_view kChecksumListExtension = ".sha256";

// The first line of every list the splitter writes: it tells a list of ours from any other.
inline constexpr std::string_view kChecksumListFirstLine =
    "# SHA-256 checksums of a part set written by cutpart: every part file, then the file that "
    "the set rebuilds.";

// A joiner reads at most this many bytes of a list; a list of 99 parts with names of 255 bytes
// is about half as long.
inline constexpr size_t kMaxChecksumListLength = 65536;

// REPORT.sha256 for the set REPORT01.spt, REPORT02.spt, ...
std::string checksum_list_name(const PartSetName& set);

struct ListedFile {
  std::string name;
  Digest digest{};
};

// The whole text of a list: the comment lines, then the parts in order, then the source.
std::string checksum_list_text(const std::vector<ListedFile>& parts, const ListedFile& source);

enum class ChecksumListReading {
  ok,
  byte_order_mark,  // it begins with a byte-order mark, as some editors save text
  not_ours,         // it does not begin with the first line of a list that the splitter writes
  damaged,          // a line that is not an entry or a comment, a name listed twice, or no line end
                    // after the last line (the list was cut short)
};

// Reads the whole text of a list into its entries. Empty lines at its end are taken as
// sha256sum takes them: as nothing.
ChecksumListReading read_checksum_list(std::string_view text, std::vector<ListEntry>& entries);

// The entry that names `name`, or null.
const ListEntry* find_listed(const std::vector<ListEntry>& entries, std::string_view name);
