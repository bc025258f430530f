// The joiner's use of a set's checksum list: it is looked for beside part 01, and every part
// (the whole file, header included) is checked against it before its data are used.
#pragma once

#include <string>
#include <vector>

#include "format/part_names.h"
#include "host/platform.h"
#include "host/sha256.h"

// The set's checksum list, when one stands beside part 01.
struct SetChecksums {
  bool found = false;
  std::string path;  // part 01's directory and the list's name, as printed
  std::vector<ListEntry> entries;
};

// Looks for the list beside part 01 (in `directory`) and reads it. No file there is no list.
// Prints the refusal and returns false when a file stands there that cannot be used: it cannot
// be opened or read, it is not a list that the splitter writes, or it is damaged; or the host
// cannot tell whether a file stands there.
bool load_set_checksums(const std::string& directory, const PartSetName& set,
                        SetChecksums& checksums);

// A part to check: its file (read from its start to its end), its path as printed, and its
// name in the list.
struct PartToCheck {
  platform::File* file;
  std::string path;
  std::string name;
};

// What checking a part against the list came to.
enum class PartVerdict {
  matches,
  not_listed,      // the list has no line for its name
  differs,         // its checksum is not the one listed
  read_failed,     // it could not be read
  library_failed,  // the cryptographic library failed
};

// Judges a part named `name` in the list whose digest is `digest`.
PartVerdict verdict_for_digest(const SetChecksums& checksums, const std::string& name,
                               const Digest& digest);

// Checks one part against the list, on this thread.
PartVerdict check_part_checksum(const SetChecksums& checksums, const PartToCheck& part);

// Prints why a part that does not match was refused.
void print_part_refusal(const SetChecksums& checksums, const PartToCheck& part,
                        PartVerdict verdict);

// Checks the parts against the list, two at a time (one on a second thread). Prints the
// refusal of the first part in order that does not match, and returns false.
bool parts_match_checksums(const SetChecksums& checksums, const std::vector<PartToCheck>& parts);
