// The checksum list of a part set: a text file beside the parts, in the format that
// `sha256sum -c` reads, with one line for every part file (header included) and one for the
// file the set rebuilds, under its stored name. Its name is the set's base name with the
// extension ".sha256" (REPORT.sha256 beside REPORT01.spt), so that it sorts with the set and a
// glob of the base name carries it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/checksum_line.h"
#include "format/part_header.h"
#include "format/part_names.h"
#include "format/recovery_header.h"

inline constexpr std::string_view kChecksumListExtension = ".sha256";

// The first line of every list the splitter writes: it tells a list of ours from any other.
inline constexpr std::string_view kChecksumListFirstLine =
    "# SHA-256 checksums of a part set written by cutpart: every part file, then the file that "
    "the set rebuilds.";

// The longest line of a list for a file name of `name_length` bytes: a backslash that marks an
// escaped name, the digits, " *", the name with every byte escaped, the line end.
constexpr size_t longest_list_line(size_t name_length) {
  return 1 + kDigestHexLength + 2 + 2 * name_length + 1;
}

// The longest part name a split writes: six bytes of base name, five digits, ".spt".
inline constexpr size_t kLongestPartName = kBaseNameLength + 5 + kPartExtension.size();

// The longest recovery file name a split writes: six bytes of base name, ".rec", two digits.
inline constexpr size_t kLongestRecoveryName = kBaseNameLength + kRecoveryExtension.size() + 2;

// A joiner reads at most this many bytes of a list: room for the comment lines, a line for each
// of the 32767 parts of the largest set, one for each of its 99 recovery files at most, and one
// for a stored name as long as a header allows (about 3.1 MiB).
inline constexpr size_t kMaxChecksumListLength =
    1024 + kMaxParts * longest_list_line(kLongestPartName) +
    kMaxRecoveryFiles * longest_list_line(kLongestRecoveryName) +
    longest_list_line(kMaxHeaderLength);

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

// A list's entries, kept small for the 32767 parts of the largest set: the digest of each part
// of the set in one array by part number (a part's name is implied by its number), the few
// other entries (the file the set rebuilds, the recovery files) sorted by name, and the last
// entry in the order of the lines kept apart (in a list the splitter writes, the file the set
// rebuilds).
struct ListEntries {
  PartSetName set;                   // the set whose part names are kept by number
  std::vector<Digest> part_digests;  // by part number, from part 1; up to the highest listed
  std::vector<bool> parts_listed;    // whether the part of that number has a line
  std::vector<ListEntry> others;     // the entries that name no part of the set, by name
  std::optional<ListEntry> last_line;
  size_t count = 0;  // the entries in all
};

// Reads a list a piece at a time, so that the text of a long list is never held whole: the
// pieces may cut lines anywhere. Empty lines at its end are taken as sha256sum takes them: as
// nothing.
class ChecksumListReader {
 public:
  // Fills `entries`, for the set `set`.
  ChecksumListReader(const PartSetName& set, ListEntries& entries);

  // Takes the next piece of the text.
  void add(std::string_view piece);

  // After the last piece: what the text came to. The entries are whole only when it is ok.
  ChecksumListReading finish();

 private:
  void take_line(std::string_view line);
  void take_entry(ListEntry& entry);

  ListEntries& entries_;
  ChecksumListReading reading_ = ChecksumListReading::ok;
  bool first_line_read_ = false;
  size_t empty_lines_held_ = 0;  // empty lines not yet known to be at the end
  std::string line_;             // the start of a line that a piece cut
};

// Reads the whole text of a list into its entries (a ChecksumListReader given the text in one
// piece).
ChecksumListReading read_checksum_list(std::string_view text, const PartSetName& set,
                                       ListEntries& entries);

// The digest listed for `name`, or null.
const Digest* find_listed(const ListEntries& entries, std::string_view name);

// The digest listed for part `number` of the set, or null.
const Digest* find_listed_part(const ListEntries& entries, int number);
