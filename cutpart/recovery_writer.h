// The splitter's recovery files (-recovery N): N shards of the part size held in memory, each
// part's bytes (header included, as the set holds them once whole) added to them as the
// checksum list's reader passes them, then the files written under temporary names beside the
// checksum list, and put in place last, after the list.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "erasure/erasure_code.h"
#include "format/checksum_list.h"
#include "format/part_names.h"
#include "format/recovery_header.h"
#include "run/hashed_transfer.h"

class RecoveryWriter final : public ReadBytesObserver {
 public:
  RecoveryWriter() = default;
  // Removes the files written under temporary names that were not put in place.
  ~RecoveryWriter();
  RecoveryWriter(const RecoveryWriter&) = delete;
  RecoveryWriter& operator=(const RecoveryWriter&) = delete;

  // Makes room for `recovery_count` shards of `part_size` bytes for a set of `part_count`
  // parts. Prints the refusal and returns false when the memory cannot be had.
  bool start(const std::string& stored_name, const PartSetName& set, int part_count,
             int64_t part_size, int recovery_count);

  // Starts part `number` (1 and on) with its header, as the set holds it once whole; the bytes
  // read next are the part's data.
  void start_part(int number, const std::string& header);
  // Adds the next bytes of the part started last.
  void bytes_read(const char* bytes, size_t count) override;

  // Writes every recovery file beside the checksum list at `list_path` under a temporary name,
  // `part_digests` holding every part's digest in order, and gives each file's name and digest
  // for the list. Prints the failure and returns false.
  bool write_files(const std::string& list_path, const std::vector<ListedFile>& part_digests,
                   std::vector<ListedFile>& listed);

  // Puts every file written in its place. Prints the failure and returns false; the files
  // already put in place are removed then, so that none of an unfinished run stays.
  bool put_in_place();

  // Removes the files put in place (after a later failure of the run).
  void remove_placed();

 private:
  struct Written {
    std::string temporary_path;
    std::string path;
    bool placed = false;
  };

  bool write_file(int index, const std::string& directory,
                  const std::vector<ListedFile>& part_digests, ListedFile& listed);

  RecoveryHeader header_;
  PartSetName set_;
  ErasureCode code_;
  struct FreeShard {
    void operator()(uint8_t* shard) const { std::free(shard); }
  };
  std::vector<std::unique_ptr<uint8_t, FreeShard>> shards_;
  int64_t last_part_length_ = 0;
  int part_number_ = 0;      // the part whose bytes come
  int64_t part_offset_ = 0;  // where the next of them stand in it

  void add(const char* bytes, size_t count);
  std::vector<uint8_t*> shard_pointers_;
  std::vector<Written> written_;
};
