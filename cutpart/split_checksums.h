// The splitter's checksum list (-checksum): the checksum of every part, header included, and of
// the source, computed from the source's bytes as the parts are written (the header, then the
// part's slice, read a second time through a handle of its own), half on a second thread; then
// the list, written last, under a temporary name renamed when it is whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "format/checksum_list.h"
#include "format/part_names.h"
#include "host/background_hasher.h"
#include "host/platform.h"
#include "host/sha256.h"

class SplitChecksums {
 public:
  // Opens the source a second time for hashing; it must be the file being split
  // (`source_id`). Prints the failure and returns false.
  bool start(const std::string& source_path, const platform::FileIdentity& source_id);

  // Hashes the part named `part_name` in the list: its header, then the next `data_size`
  // bytes of the source. Prints the failure and returns false.
  bool hash_part(const std::string& part_name, const std::string& header, int64_t data_size);

  // Writes the list at `list_path` once every part has been hashed: under a temporary name
  // beside it first, renamed to `list_path` when written whole. `source_name` is the name the
  // set rebuilds (the name field). Prints the failure and returns false; no list, and no
  // temporary file, stays behind.
  bool write_list(const std::string& list_path, const std::string& source_name);

 private:
  struct PartHash {
    std::string name;
    Sha256 sha;
  };

  bool finish_digests(std::vector<ListedFile>& parts, ListedFile& source);

  std::string source_path_;
  platform::File source_;
  std::vector<std::unique_ptr<PartHash>> parts_;
  Sha256 source_sha_;  // hashed on the run's thread, the parts on the second one
  // Last, so that it is destroyed first: it finishes what it holds of the parts above.
  std::unique_ptr<BackgroundHasher> hasher_;
};
