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

const ListEntry* find_listed(const std::vector<ListEntry>& entries, std::string_view name) {
  const auto found = std::lower_bound(entries.begin(), entries.end(), name, name_before);
  return found != entries.end() && found->name == name ? &*found : nullptr;
}

ChecksumListReading read_checksum_list(std::string_view text, std::vector<ListEntry>& entries) {
  entries.clear();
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
  for (size_t start = first_end + 1; start < text.size();) {
    const size_t end = text.find('\n', start);
    ListEntry entry;
    switch (parse_list_line(text.substr(start, end - start), entry)) {
      case ListLineKind::malformed:
        return ChecksumListReading::damaged;
      case ListLineKind::comment:
        break;
      case ListLineKind::entry:
        entries.push_back(std::move(entry));
        break;
    }
    start = end + 1;
  }
  std::sort(entries.begin(), entries.end(), names_in_order);
  if (std::adjacent_find(entries.begin(), entries.end(), same_name) != entries.end()) {
    return ChecksumListReading::damaged;
  }
  return ChecksumListReading::ok;
}
