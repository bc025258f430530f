#include "stale_list.h"

#include <string_view>

#include "format/checksum_list.h"
#include "format/recovery_header.h"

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

// True when the file begins with the tag of a recovery file's header line.
bool holds_a_recovery_file_of_ours(platform::File& file) {
  std::string start(kRecoveryTag.size(), '\0');
  const int64_t got = file.read(&start[0], static_cast<int64_t>(start.size()));
  return got == static_cast<int64_t>(start.size()) && start == kRecoveryTag;
}

// Removes the file at `path` when `is_ours` tells that the splitter wrote it and it is not the
// source.
StaleFile remove_stale_file(const std::string& path, const platform::FileIdentity& source_id,
                            bool (*is_ours)(platform::File&)) {
  platform::File file = platform::File::open_for_reading(path);
  platform::FileIdentity id;
  if (!file.is_open() || !file.identity(id) || id == source_id || !is_ours(file)) {
    return StaleFile::none;
  }
  file.close();
  return platform::remove_file(path) ? StaleFile::removed : StaleFile::kept;
}

}  // namespace

StaleFile remove_stale_list(const std::string& list_path, const platform::FileIdentity& source_id) {
  return remove_stale_file(list_path, source_id, holds_a_list_of_ours);
}

StaleFile remove_stale_recovery_file(const std::string& path,
                                     const platform::FileIdentity& source_id) {
  return remove_stale_file(path, source_id, holds_a_recovery_file_of_ours);
}
