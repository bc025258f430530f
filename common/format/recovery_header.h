// The recovery files of a part set (cutpart -recovery N): REPORT.rec01 ... REPORT.recNN beside
// the checksum list. Each file is, in order:
//
//   1. a header line of text, ended by a line feed:
//        Recovery:1|REPORT.TXT|parts=3|size=1454080|last=91899|count=2|index=1|code=cauchy-gf8|
//      the format version, the stored name (the parts' name field), the part count, the part
//      size (part 01's length, header included: the length of every shard), the last part's
//      length, the number of recovery files of the set, this file's index (1 to count), and the
//      code: cauchy-gf8 while parts + count <= 256, cauchy-gf16 beyond;
//   2. the SHA-256 digest of every part file, header included, in part order (32 bytes each);
//   3. the payload: one shard of `size` bytes, recovery shard index-1 of the code over the part
//      files as stored (the last one padded with zeros to the part size);
//   4. the SHA-256 digest of everything before it (1 to 3), so that a damaged recovery file is
//      told and never used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/checksum_line.h"
#include "format/part_names.h"

inline constexpr std::string_view kRecoveryTag = "Recovery:";
inline constexpr int kRecoveryFormatVersion = 1;
inline constexpr std::string_view kRecoveryExtension = ".rec";
// A set has at most this many recovery files: their numbers have two digits.
inline constexpr int kMaxRecoveryFiles = 99;
// A header line is at most this long, line feed included.
inline constexpr size_t kMaxRecoveryHeaderLength = 512;

// The code's name: its field is GF(2^8) while parts + count <= 256, else GF(2^16).
inline constexpr std::string_view kRecoveryCodeSmallField = "cauchy-gf8";
inline constexpr std::string_view kRecoveryCodeLargeField = "cauchy-gf16";

// REPORT.rec01 for recovery file 1 of the set REPORT01.spt, REPORT02.spt, ...
std::string recovery_file_name(const PartSetName& set, int index);

// True when parts + count calls for the larger field.
bool recovery_needs_large_field(int part_count, int recovery_count);

struct RecoveryHeader {
  std::string stored_name;
  int part_count = 0;
  int64_t part_size = 0;
  int64_t last_part_size = 0;
  int recovery_count = 0;
  int index = 0;  // 1 to recovery_count
};

// The header line, line feed included.
std::string build_recovery_header(const RecoveryHeader& header);

// Where each section of a recovery file begins, for a header line of `header_length` bytes.
struct RecoveryLayout {
  int64_t part_digests = 0;
  int64_t payload = 0;
  int64_t own_digest = 0;
  int64_t file_length = 0;  // own digest included
};
RecoveryLayout recovery_layout(const RecoveryHeader& header, size_t header_length);

enum class RecoveryHeaderReading {
  ok,
  not_recovery,  // no header line of a recovery file at the start
  malformed,     // a field missing, out of order or not a number, or no line end
  impossible,    // numbers that no split writes (a part count below 2, a last part longer
                 // than a part, an index above the count, a code that does not go with the
                 // counts, another format version)
};

// Reads the header line at the start of `start` (which may hold more of the file). On ok,
// `header_length` is the line's length, line feed included.
RecoveryHeaderReading read_recovery_header(std::string_view start, RecoveryHeader& header,
                                           size_t& header_length);

// True when two recovery files describe the same set (every field but the index).
bool same_recovery_set(const RecoveryHeader& a, const RecoveryHeader& b);
