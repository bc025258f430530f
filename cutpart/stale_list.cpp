#include "stale_list.h"

#include "format/checksum_list.h"

namespace {

// True when the file at `path` begins with the first line of a list that the splitter writes.
bool holds_a_list_of_ours(platform::File& file) {
  std::string start(kChecksumListFirstLine.size() + 1, '\0');
  const int64_t got = file.read(&start[0], static_cast<int64_t>(start.size()));
  if (got < static_cast<int64_t>(start.size())) {
    return false;
  }
  return std::string_view(start).substr(0, kChecksumListFirstLine.size()) ==
             kChecksumListFirstLine &&
         (start.back() == '\n' || start.back() == '\r');
}

}  // namespace

StaleList remove_stale_list(const std::string& list_path, const platform::FileIdentity& source_id) {
  platform::File list = platform::File::open_for_reading(list_path);
  platform::FileIdentity list_id;
  if (!list.is_open() || !list.identity(list_id) || list_id == source_id ||
      !holds_a_list_of_ours(list)) {
    return StaleList::none;
  }
  list.close();
  return platform::remove_file(list_path) ? StaleList::removed : StaleList::kept;
}
