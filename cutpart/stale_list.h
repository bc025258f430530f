// A checksum list left beside the parts by an earlier split of a file of the same set name: the
// split replaces that set's parts, so the list no longer describes them and would make the
// joiner refuse the new set. It is removed.
#pragma once

#include <string>

#include "host/platform.h"

enum class StaleList {
  none,     // no list of ours stands there (nothing, or a file that is not a list we write)
  removed,  // a list was removed
  kept,     // a list stands there and could not be removed
};

// Removes the checksum list at `list_path` when a list that the splitter writes stands there
// and it is not the source itself (`source_id`).
StaleList remove_stale_list(const std::string& list_path, const platform::FileIdentity& source_id);
