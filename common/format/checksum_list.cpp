/*
 * Writes the text of a checksum list, reads one back piece by piece, and looks digests up by name
 * or part number. The reader cuts pieces into lines, checks the first line, and files each entry
 * either by part number or among the others. Its state `reading_` leaves ok at the first problem,
 * after which further text is ignored. finish() must run before find_listed is used, because it
 * sorts the entries that the lookup searches by halving.
 */
#include "format/checksum_list.h"

#include <algorithm>
#include <utility>

std::string checksum_list_name(const PartSetName& set) {
  return set.base_name + std::string(kChecksumListExtension);
}

std::string checksum_list_text(const std::vector<ListedFile>& parts, const ListedFile& source) {
  std::string text(kChecksumListFirstLine);
  text +=
      "\n# Check the parts in their directory with sha256sum -c --ignore-missing and the name of "
      "this file; sewpart checks them against it before it joins them.\n";
  // Each call ends its own line, and the reader depends on that: a last line without a line end
  // counts as damage.
  for (const ListedFile& part : parts) {
    text += write_list_line(part.digest, part.name);
  }
  text += write_list_line(source.digest, source.name);
  return text;
}

namespace {

// Compares by the same order as names_in_order, as the binary search over the sorted entries
// requires.
bool name_before(const ListEntry& entry, std::string_view name) {
  return entry.name < name;
}

bool names_in_order(const ListEntry& a, const ListEntry& b) {
  return a.name < b.name;
}

bool same_name(const ListEntry& a, const ListEntry& b) {
  return a.name == b.name;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// An empty line, or one of a carriage return alone (a CRLF line end).
bool is_empty_line(std::string_view line) {
  return line.empty() || line == "\r";
}

}  // namespace

const Digest* find_listed_part(const ListEntries& entries, int number) {
  // For number 0 this wraps to a huge index, so the range tests below must come before any element
  // is touched. The pointer returned refers into `entries` and lasts only while its digests stay
  // in place.
  const size_t index = static_cast<size_t>(number - 1);
  return number >= 1 && index < entries.parts_listed.size() && entries.parts_listed[index]
             ? &entries.part_digests[index]
             : nullptr;
}

const Digest* find_listed(const ListEntries& entries, std::string_view name) {
  // A name that is a part of the set is never among `others`, since take_entry files by the same
  // test; no second search is needed when the part is not listed.
  const int number = part_number_in_name(entries.set, name);
  if (number != 0) {
    return find_listed_part(entries, number);
  }
  const std::vector<ListEntry>& sorted = entries.others;
  const auto found = std::lower_bound(sorted.begin(), sorted.end(), name, name_before);
  return found != sorted.end() && found->name == name ? &found->digest : nullptr;
}

// Keeps a reference to `entries`, which must outlive the reader, and discards whatever it held
// before.
ChecksumListReader::ChecksumListReader(const PartSetName& set, ListEntries& entries)
    : entries_(entries) {
  entries_ = ListEntries();
  entries_.set = set;
}

// Pieces "ab" and "c\nd" give the line "abc" and leave "d" in `line_` for the next piece or
// finish(). A line that lies whole within a piece is passed on as a view, without copying.
void ChecksumListReader::add(std::string_view piece) {
  while (reading_ == ChecksumListReading::ok && !piece.empty()) {
    const size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      line_.append(piece.data(), piece.size());
      return;
    }
    if (line_.empty()) {
      take_line(piece.substr(0, end));
    } else {
      line_.append(piece.data(), end);
      take_line(line_);
      line_.clear();
    }
    piece.remove_prefix(end + 1);
  }
}

void ChecksumListReader::take_line(std::string_view line) {
  if (!first_line_read_) {
    first_line_read_ = true;
    // Tested before the comparison below, which would otherwise report such a list as not_ours.
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      reading_ = ChecksumListReading::byte_order_mark;
      return;
    }
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line != kChecksumListFirstLine) {
      reading_ = ChecksumListReading::not_ours;
    }
    return;
  }
  // An empty line is nothing at the end of the list, and damage before another line.
  if (is_empty_line(line)) {
    // Only counted, as its meaning depends on what follows: an entry, an empty line and another
    // entry is damage, while empty lines up to the end are accepted.
    ++empty_lines_held_;
    return;
  }
  if (empty_lines_held_ > 0) {
    reading_ = ChecksumListReading::damaged;
    return;
  }
  ListEntry entry;
  switch (parse_list_line(line, entry)) {
    case ListLineKind::malformed:
      reading_ = ChecksumListReading::damaged;
      return;
    case ListLineKind::comment:
      return;
    case ListLineKind::entry:
      take_entry(entry);
      return;
  }
}

void ChecksumListReader::take_entry(ListEntry& entry) {
  ++entries_.count;
  const int number = part_number_in_name(entries_.set, entry.name);
  if (number != 0) {
    const size_t index = static_cast<size_t>(number - 1);
    // Parts may be listed in any order. If part 5 comes first, both arrays grow to 5 elements,
    // with parts 1 to 4 marked as not listed.
    if (index >= entries_.parts_listed.size()) {
      entries_.parts_listed.resize(index + 1, false);
      entries_.part_digests.resize(index + 1);
    }
    if (entries_.parts_listed[index]) {
      reading_ = ChecksumListReading::damaged;  // a name listed twice
    }
    entries_.parts_listed[index] = true;
    entries_.part_digests[index] = entry.digest;
    entries_.last_line = std::move(entry);
    return;
  }
  // Copied here and moved on the next line, because the entry is kept in both places.
  entries_.last_line = entry;
  entries_.others.push_back(std::move(entry));
}

ChecksumListReading ChecksumListReader::finish() {
  if (reading_ == ChecksumListReading::ok && !line_.empty()) {
    // The text does not end with a line end: the list was cut short (or has no line end at
    // all, a first line that is not ours).
    const std::string last = std::move(line_);
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    line_.clear();
    // A text with no line end at all is still judged as a first line, so that a foreign file is
    // reported as not_ours or byte_order_mark; even a correct first line then ends as damaged.
    if (!first_line_read_) {
      take_line(last);
    }
    if (reading_ == ChecksumListReading::ok) {
      reading_ = ChecksumListReading::damaged;
    }
  }
  if (reading_ == ChecksumListReading::ok && !first_line_read_) {
    reading_ = ChecksumListReading::not_ours;  // an empty text
  }
  if (reading_ != ChecksumListReading::ok) {
    return reading_;
  }
  // Sorting brings equal names together, so comparing neighbours finds every repeat. Repeated
  // parts were already caught in take_entry.
  std::vector<ListEntry>& sorted = entries_.others;
  std::sort(sorted.begin(), sorted.end(), names_in_order);
  if (std::adjacent_find(sorted.begin(), sorted.end(), same_name) != sorted.end()) {
    return ChecksumListReading::damaged;
  }
  return ChecksumListReading::ok;
}

ChecksumListReading read_checksum_list(std::string_view text, const PartSetName& set,
                                       ListEntries& entries) {
  ChecksumListReader reader(set, entries);
  reader.add(text);
  return reader.finish();
}
