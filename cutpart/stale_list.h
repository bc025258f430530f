// Files left beside the parts by an earlier split of a file of the same set name: its checksum
// list and its recovery files. The split replaces that set's parts, so they no longer describe
// them: the list would make the joiner refuse the new set, and the recovery files would let it
// rebuild the earlier set's parts in place of the new ones. They are removed.
#pragma once

#include <string>

#include "host/platform.h"

enum class StaleFile {
  none,     // no such file of ours stands there (nothing, or a file that we did not write)
  removed,  // it was removed
  kept,     // it stands there and could not be removed
};

// Removes the checksum list at `list_path` when a list that the splitter writes stands there
// and it is not the source itself (`source_id`).
StaleFile remove_stale_list(const std::string& list_path, const platform::FileIdentity& source_id);

// Removes the recovery file at `path` when one that the splitter writes stands there and it is
// not the source itself (`source_id`).
StaleFile remove_stale_recovery_file(const std::string& path,
                                     const platform::FileIdentity& source_id);
