// The lost parts of a set rebuilt in memory from the parts that remain and the usable recovery
// files: the code and the plan are worked out once, then every source (a part or a recovery
// file's payload) is given piece by piece, and each rebuilt part is checked against its
// digest. Reading the sources is the caller's: the joiner reads its files, the page the files
// it was handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "erasure/erasure_code.h"
#include "erasure/rebuild_plan.h"
#include "repair_judgement.h"

// Where the bytes of one source of the rebuild are: `length` bytes of the file at `path` from
// `offset`.
struct RebuildSource {
  std::string path;
  int64_t offset = 0;
  int64_t length = 0;
};

class LostPartRebuild {
 public:
  // Works out the rebuild of the lost parts of `judgement` (which must outlive this) and takes
  // the memory for them. Prints the refusal and returns false.
  bool start(const RepairJudgement& judgement);

  size_t source_count() const { return plan_.sources.size(); }
  RebuildSource source(size_t position) const;
  // The number of the part that source `position` is, or 0 for a recovery file's payload.
  int source_part(size_t position) const;

  // Adds `length` bytes of the file at `path` from `file_offset`, which stand at `shard_offset`
  // of source `position`, reading them a piece of `buffer_size` bytes at a time into `buffer`.
  // Prints the failure and returns false.
  bool add_file_bytes(size_t position, const std::string& path, int64_t file_offset, int64_t length,
                      int64_t shard_offset, char* buffer, int64_t buffer_size);

  // Adds `count` bytes of source `position`, which stand at `offset` of it.
  void add(size_t position, const uint8_t* bytes, size_t count, size_t offset);

  // Checks each rebuilt part against its digest, once every source is given. Prints the
  // refusal and returns false.
  bool parts_match() const;

  // Checks rebuilt part `index` against its digest, given the digest of its bytes (`hashed`
  // false when hashing failed). Prints the refusal and returns false.
  bool part_matches(size_t index, bool hashed, const Digest& digest) const;

  // The bytes of the rebuilt part `index` (in the order of judgement.lost), as long as the
  // part; null once released.
  uint8_t* part_bytes(size_t index) const { return outputs_[index].get(); }
  void release(size_t index) { outputs_[index].reset(); }

 private:
  struct FreeBuffer {
    void operator()(uint8_t* buffer) const { std::free(buffer); }
  };

  const RepairJudgement* judgement_ = nullptr;
  ErasureCode code_;
  RebuildPlan plan_;
  std::vector<std::unique_ptr<uint8_t, FreeBuffer>> outputs_;
  std::vector<uint8_t*> output_pointers_;
};
