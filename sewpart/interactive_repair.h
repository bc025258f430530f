// The repair of an interactive join, whose parts come one by one from disks that come and go.
// A part that is lost (missing, unreadable, of the wrong size or header) leaves its place in the
// rebuilt file empty, and the join goes on; recovery files are looked for in every directory
// the user gives. At the end the lost parts, and those whose digest fails, are rebuilt from the
// recovery files' payloads and the good parts' bytes, read back from the rebuilt file with their
// headers made again (so the disks of the good parts may be gone by then; the recovery files
// are read again at the end, where they were found). Each rebuilt part is checked against its
// digest and written into its place, and the rebuilt file is then read once more for its own
// digest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/checksum_line.h"
#include "format/part_names.h"
#include "rebuilt_file.h"
#include "recovery_files.h"
#include "repair_judgement.h"
#include "run/console.h"
#include "set_verification.h"

// The set being joined, as the end of the repair needs it.
struct JoinedSet {
  std::string name_field;  // as part 01 stores it
  int part_count = 0;
  int64_t first_part_size = 0;  // part 01's size, header included
  PartSetName name;
  std::string shown_output_filename;
  std::function<std::string(int number)> shown_path;  // where part `number` was looked for
};

// The length of the data of part `number` of `set` (below the last), header left out: the
// length of its place in the rebuilt file.
int64_t data_length_of_part(const JoinedSet& set, int number);

// How a lost part was lost, as a message says it: "is missing", ...
const char* part_loss_phrase(PartState state);

class InteractiveRepair {
 public:
  // Looks for the set's recovery files in `directory`, unless it was looked in before; one
  // whose number was found in an earlier directory is left out. Prints the failure and returns
  // false.
  bool look_in(const std::string& directory, const PartSetName& set,
               platform::ConsoleStream progress);
  bool files_found() const { return !files_.empty(); }

  // Part `number`, `size` bytes long with its header, was copied to the rebuilt file; its digest
  // comes later, by take_digest, in the order of the copies.
  void part_copied(int number, int64_t size) { copied_.push_back({number, size}); }
  void take_digest(const Digest& digest) { digests_.push_back(digest); }

  // Part `number` was lost as `state` tells: tells it on `progress`. Its place is left empty.
  void part_lost(int number, PartState state, const std::string& shown_path,
                 platform::ConsoleStream progress);
  bool parts_lost() const { return !lost_.empty(); }

  enum class Outcome {
    not_needed,  // no part is lost and no recovery file found: the join checks itself
    whole,       // the recovery files found every part whole
    repaired,    // the lost parts were rebuilt into their places
    refused,     // too many lost, or the rebuild failed (told)
  };

  // Judges the set once every part was asked for and copied (and every digest taken), and
  // rebuilds its lost parts into `output`. For repaired, `rebuilt` gets the digest of the whole
  // rebuilt file and `length` its length. Prints what it finds on `progress`, and the refusal.
  Outcome finish(const JoinedSet& set, const SetChecksums& list, RebuiltFile& output,
                 platform::ConsoleStream progress, Digest& rebuilt, int64_t& length);

 private:
  struct CopiedPart {
    int number;
    int64_t size;
  };
  struct LostPart {
    int number;
    PartState state;
  };

  std::vector<PartFacts> facts_of(const JoinedSet& set) const;

  std::vector<std::string> looked_in_;
  std::vector<RecoveryFile> files_;
  std::vector<CopiedPart> copied_;
  std::vector<Digest> digests_;
  std::vector<LostPart> lost_;
};
