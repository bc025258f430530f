// The joiner's use of a set's checksum list: it is looked for beside the parts, every part (the
// whole file, header included) and the rebuilt file are checked against it, and a list that is
// not the set's own is told from a damaged part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/checksum_list.h"
#include "format/part_names.h"
#include "host/platform.h"
#include "host/sha256.h"

// The set's checksum list, when one stands beside part 01.
struct SetChecksums {
  bool found = false;
  std::string path;  // part 01's directory and the list's name, as printed
  ListEntries entries;
};

// Looks for the list beside part 01 (in `directory`) and reads it. No file there is no list.
// Prints the refusal and returns false when a file stands there that cannot be used: it cannot
// be opened or read, it is not a list that the splitter writes, or it is damaged; or the host
// cannot tell whether a file stands there.
bool load_set_checksums(const std::string& directory, const PartSetName& set,
                        SetChecksums& checksums);

// A part to check: its file (read from its start to its end; null for a part read and closed
// already, which is judged by its digest), its path as printed, and its name in the list.
struct PartToCheck {
  platform::File* file;
  std::string path;
  std::string name;
};

// What checking a part against the list came to.
enum class PartVerdict : uint8_t {
  matches,
  not_listed,      // the list has no line for its name
  differs,         // its checksum is not the one listed
  read_failed,     // it could not be read
  library_failed,  // the cryptographic library failed
};

// Judges a part named `name` in the list whose digest is `digest`.
PartVerdict verdict_for_digest(const SetChecksums& checksums, const std::string& name,
                               const Digest& digest);

// Judges part `number` of the set, whose digest is `digest`.
PartVerdict verdict_for_part(const SetChecksums& checksums, int number, const Digest& digest);

// Checks one part against the list, on this thread.
PartVerdict check_part_checksum(const SetChecksums& checksums, const PartToCheck& part);

// Prints why a part that does not match was refused.
void print_part_refusal(const SetChecksums& checksums, const PartToCheck& part,
                        PartVerdict verdict);

// Checks the parts against the list, two at a time (one on a second thread). Prints the
// refusal of the first part in order that does not match, and returns false.
bool parts_match_checksums(const SetChecksums& checksums, const std::vector<PartToCheck>& parts);

// The set as the list must know it: the name its part 01 stores (the rebuilt file's name in the
// list), that name as printed, part 01's path as printed, and its part file names.
struct SetForList {
  std::string stored_name;
  std::string shown_stored_name;
  std::string first_part_path;
  PartSetName set;
};

// Checks that the list is the set's own before any part is read: its last line names the file
// the set rebuilds, under part 01's stored name. Prints the refusal and returns false when the
// list has no line for that file, or rebuilds another file.
bool list_is_of_this_set(const SetChecksums& checksums, const SetForList& set);

// The part at a place in the set's order (0 for part 01), as the list names it and as it is
// printed: composed when asked for, so that no table of 32767 names is kept.
using PartAt = std::function<PartToCheck(size_t index)>;

// The verdicts on the parts read, in the set's order: each part is judged by the list as soon
// as its digest is known, and its digest is not kept (the largest set keeps a byte a part). The
// digests of the parts read before the list was found (an interactive run finds it beside a
// later part) are kept until it is.
class PartVerdicts {
 public:
  // Takes the digest of the next part in order: judged at once when the list is found (after
  // the digests kept), else kept.
  void add(const SetChecksums& checksums, const Digest& digest);

  // The parts added.
  size_t size() const { return judged_.size() + kept_.size(); }

  // The verdict on the part at `index` (0 for part 01), once a list is found.
  PartVerdict at(size_t index) const { return judged_[index]; }

 private:
  std::vector<PartVerdict> judged_;
  std::vector<Digest> kept_;
};

// Judges the parts and the rebuilt file by the digests of the bytes that were written (or
// read, for a report): the parts by `part_at` and `verdicts` in the set's order, `rebuilt` the
// digest of the data of every part end to end. A list that no part of a set of two or more
// matches is from another split, and is refused as such; otherwise every part that does not
// match is refused, and then the rebuilt file. Prints every refusal and returns false.
bool written_set_matches(const SetChecksums& checksums, const SetForList& set,
                         const PartAt& part_at, const PartVerdicts& verdicts,
                         const Digest& rebuilt);

// A list that no part of a set of two or more matches is from another split. Prints that and
// returns false for such a list.
bool some_part_matches_list(const SetChecksums& checksums, const SetForList& set,
                            const PartVerdicts& verdicts);

// Judges the rebuilt file alone by its digest. Prints the refusal and returns false.
bool rebuilt_file_matches(const SetChecksums& checksums, const SetForList& set,
                          const Digest& rebuilt);

// Prints that the digests could not be computed (the cryptographic library failed).
void print_hashing_failed(const std::string& path);
