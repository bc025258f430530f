// The splitter's checksum list (-checksum): the checksum of every part, header included, and of
// the source, computed from the very buffers that are written into the parts (the source is read
// once, into the buffers of the hashing thread, which hashes them while the run writes them);
// then the list, written last, under a temporary name renamed when it is whole.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "format/checksum_list.h"
#include "format/part_names.h"
#include "host/background_hasher.h"
#include "host/platform.h"
#include "host/sha256.h"
#include "recovery_writer.h"
#include "run/transfer.h"

// What the list's name takes while the list is written: REPORT.sha256.tmp.
inline constexpr std::string_view kTemporaryListSuffix = ".tmp";

class SplitChecksums {
 public:
  SplitChecksums() : hasher_(new BackgroundHasher) {}

  // Starts the checksum of the part named `part_name` in the list with `header`, the part's
  // header as the set holds it once whole.
  void start_part(const std::string& part_name, const std::string& header);

  // Moves `count` bytes from the source's position to the part's through the hashing thread's
  // buffers, which add them to the checksums of the part started last and of the source.
  TransferResult copy_hashed(platform::File& source, platform::File& part, int64_t count);

  // Hands every byte of the parts hashed from now on to `recovery` as well, which then writes
  // its files with the list.
  void also_encode(RecoveryWriter* recovery) { recovery_ = recovery; }

  // Writes the list at `list_path` once every part has been hashed: under a temporary name
  // beside it first, renamed to `list_path` when written whole. `source_name` is the name the
  // set rebuilds (the name field). With recovery files, they are written before the list, with
  // their lines in it, and put in place after it. Prints the failure and returns false; no
  // list, and no temporary file, stays behind.
  bool write_list(const std::string& list_path, const std::string& source_name);

 private:
  struct PartHash {
    std::string name;
    Sha256 sha;
  };

  bool finish_digests(std::vector<ListedFile>& parts, ListedFile& source);

  std::vector<std::unique_ptr<PartHash>> parts_;
  RecoveryWriter* recovery_ = nullptr;
  Sha256 source_sha_;
  // Last, so that it is destroyed first: it finishes what it holds of the parts above.
  std::unique_ptr<BackgroundHasher> hasher_;
};
