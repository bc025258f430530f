// The joiner's view of a set's recovery files (REPORT.rec01 ...): found beside part 01, their
// headers read, and, when the set needs them, each checked whole against its own digest so
// that a damaged one is never used.
#pragma once

#include <string>
#include <string_view>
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

// Fills file.part_digests from `digests`, the file's copy of the parts' digests (32 bytes for
// each of its header's parts).
void take_part_digests(std::string_view digests, RecoveryFile& file);

// Tells on `progress` that the recovery file at `path` is damaged and is not used: its header
// does not read (`header_reads` false), or its own checksum does not match.
void print_damaged_recovery_file(platform::ConsoleStream progress, const std::string& path,
                                 bool header_reads);

// True when two intact recovery files are of one set: the same header (but the index) and the
// same digests of the parts.
bool same_set(const RecoveryFile& a, const RecoveryFile& b);

// Tells on `progress` that a recovery file is of another set and is not used.
void print_of_another_set(platform::ConsoleStream progress, const RecoveryFile& file);
