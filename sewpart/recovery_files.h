// The joiner's view of a set's recovery files (REPORT.rec01 ...): found beside part 01, their
// headers read, and, when the set needs them, each checked whole against its own digest so
// that a damaged one is never used.
#pragma once

#include <string>
#include <vector>

#include "format/checksum_line.h"
#include "format/part_names.h"
#include "format/recovery_header.h"
#include "run/console.h"

struct RecoveryFile {
  std::string path;
  RecoveryHeader header;
  RecoveryLayout layout;
  std::vector<Digest> part_digests;  // read when the file is checked whole
  bool usable = false;               // checked whole, and of the set
};

struct RecoveryFiles {
  bool any_found = false;           // some file stands at a recovery file's name
  bool described = false;           // one of them has a header that reads: `set` holds it
  RecoveryHeader set;               // the set as the first readable header describes it
  std::vector<RecoveryFile> files;  // those whose header reads and describes `set`
};

// Looks for REPORT.rec01 to REPORT.rec99 in `directory` and reads their headers. A file whose
// header does not read, or describes another set, is told on `progress` and left out.
RecoveryFiles find_recovery_files(const std::string& directory, const PartSetName& set,
                                  platform::ConsoleStream progress);

// Reads every recovery file whole: one whose own digest fails, or whose copy of the parts'
// digests differs from `expected` (when given: the checksum list's), is told on `progress` and
// not usable. Returns how many are usable.
int check_recovery_files(RecoveryFiles& recovery, const std::vector<Digest>* expected,
                         platform::ConsoleStream progress);

// The paths of the first `count` usable recovery files, joined with ", ".
std::string usable_recovery_names(const RecoveryFiles& recovery, int count);
