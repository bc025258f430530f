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
  std::vector<Digest> part_digests;
};

// Looks for REPORT.rec01 to REPORT.rec99 in `directory` and reads each whole: its header, its
// copy of the parts' digests, and its own digest against the digest of the bytes before it.
// One whose header or own digest fails is told on `progress` and left out; `intact` gets the
// others, in order. Prints the failure and returns false when one cannot be opened or read, or
// when the host cannot tell whether one stands there.
bool read_recovery_files(const std::string& directory, const PartSetName& set,
                         platform::ConsoleStream progress, std::vector<RecoveryFile>& intact);

// True when two intact recovery files are of one set: the same header (but the index) and the
// same digests of the parts.
bool same_set(const RecoveryFile& a, const RecoveryFile& b);

// Tells on `progress` that a recovery file is of another set and is not used.
void print_of_another_set(platform::ConsoleStream progress, const RecoveryFile& file);
