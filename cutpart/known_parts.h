// The files a split has met at its part paths, found again by their identity: a part path that
// names one of them a second time (through a link) is refused. A set holds up to 32767 parts, so
// the search by identity takes the same time whatever the count.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "host/platform.h"

// A part file of this run, or one that stands at a part's path.
struct KnownPart {
  std::string path;
  platform::FileIdentity id;
};

class KnownParts {
 public:
  // Records the file of identity `id` found at `path`; a file recorded before keeps its path.
  void add(const std::string& path, const platform::FileIdentity& id) {
    by_identity_.emplace(id, KnownPart{path, id});
  }
  // The part recorded with identity `id`, or null.
  const KnownPart* find(const platform::FileIdentity& id) const {
    const auto found = by_identity_.find(id);
    return found == by_identity_.end() ? nullptr : &found->second;
  }

 private:
  struct IdentityHash {
    size_t operator()(const platform::FileIdentity& id) const {
      return std::hash<uint64_t>()(id.device * 0x9E3779B97F4A7C15ULL ^ id.index);
    }
  };
  std::unordered_map<platform::FileIdentity, KnownPart, IdentityHash> by_identity_;
};
