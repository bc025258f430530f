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
  for (const ListedFile& part : parts) {
    text += write_list_line(part.digest, part.name);
  }
  text += write_list_line(source.digest, source.name);
  return text;
}

namespace {

bool name_before(const ListEntry& entry, std::string_view name) {
  return entry.name < name;
}

bool names_in_order(const ListEntry& a, const ListEntry& b) {
  return a.name < b.name;
}

bool same_name(const ListEntry& a, const ListEntry& b) {
  return a.name == b.name;
}

}  // namespace

const ListEntry* find_listed(const ListEntries& entries, std::string_view name) {
  const std::vector<ListEntry>& sorted = entries.by_name;
  const auto found = std::lower_bound(sorted.begin(), sorted.end(), name, name_before);
  return found != sorted.end() && found->name == name ? &*found : nullptr;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text without the empty lines at its end, each with its line end (and a carriage return
// before it), but with the line end of the last line that is not empty.
std::string_view without_trailing_empty_lines(std::string_view text) {
  for (;;) {
    std::string_view rest = text;
    if (rest.empty() || rest.back() != '\n') {
      return text;
    }
    rest.remove_suffix(1);
    if (!rest.empty() && rest.back() == '\r') {
      rest.remove_suffix(1);
    }
    if (rest.empty() || rest.back() != '\n') {
      return text;
    }
    text = rest;
  }
}

}  // namespace

ChecksumListReading read_checksum_list(std::string_view text, ListEntries& entries) {
  std::vector<ListEntry>& sorted = entries.by_name;
  sorted.clear();
  entries.last_line.reset();
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    return ChecksumListReading::byte_order_mark;
  }
  text = without_trailing_empty_lines(text);
  const size_t first_end = text.find('\n');
  std::string_view first_line = text.substr(0, first_end);
  if (!first_line.empty() && first_line.back() == '\r') {
    first_line.remove_suffix(1);
  }
  if (first_line != kChecksumListFirstLine) {
    return ChecksumListReading::not_ours;
  }
  if (text.empty() || text.back() != '\n') {
    return ChecksumListReading::damaged;
  }
  // A line is at most an entry: room for them all at once, so that the entries of a long list
  // are not moved while it is read.
  sorted.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  for (size_t start = first_end + 1; start < text.size();) {
    const size_t end = text.find('\n', start);
    ListEntry entry;
    switch (parse_list_line(text.substr(start, end - start), entry)) {
      case ListLineKind::malformed:
        return ChecksumListReading::damaged;
      case ListLineKind::comment:
        break;
      case ListLineKind::entry:
        sorted.push_back(std::move(entry));
        break;
    }
    start = end + 1;
  }
  if (!sorted.empty()) {
    entries.last_line = sorted.back();
  }
  std::sort(sorted.begin(), sorted.end(), names_in_order);
  if (std::adjacent_find(sorted.begin(), sorted.end(), same_name) != sorted.end()) {
    return ChecksumListReading::damaged;
  }
  return ChecksumListReading::ok;
}
