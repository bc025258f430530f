/*
 * Checks how a recovery file's header line is written, read back and refused, how the file is
 * named, and where the sections after the header begin. The tests share one sample header and its
 * exact text, so a change to one needs the same change in the other. Refusal cases made with
 * `changed` alter a single place in that text, which ties the expected answer to that one edit.
 */
#include "format/recovery_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The last part is shorter than the others, so a mix-up of the two sizes would show in the written
// line.
RecoveryHeader report_header() {
  RecoveryHeader header;
  header.stored_name = "REPORT.TXT";
  header.part_count = 3;
  header.part_size = 1454080;
  header.last_part_size = 91899;
  header.recovery_count = 2;
  header.index = 1;
  return header;
}

// Its length is 87 bytes with the newline, and the layout test counts on that number.
const std::string kReportLine =
    "Recovery:1|REPORT.TXT|parts=3|size=1454080|last=91899|count=2|index=1|code=cauchy-gf8|\n";

TEST(RecoveryFileName, IsTheBaseNameWithRecAndTwoDigits) {
  EXPECT_EQ(recovery_file_name({"REPORT", ".spt"}, 1), "REPORT.rec01");
  EXPECT_EQ(recovery_file_name({"REPORT", ".spt"}, 99), "REPORT.rec99");
  EXPECT_EQ(recovery_file_name({"README", ""}, 10), "README.rec10");
}

TEST(RecoveryHeader, IsWrittenAsDocumentedAndReadsBack) {
  const std::string line = build_recovery_header(report_header());
  EXPECT_EQ(line, kReportLine);
  RecoveryHeader read;
  size_t length = 0;
  // The bytes after the newline must not be counted, so `length` has to stop where the header line
  // ends. ASSERT leaves the test on failure, since the checks below use what this call filled in.
  ASSERT_EQ(read_recovery_header(line + "digests and payload", read, length),
            RecoveryHeaderReading::ok);
  EXPECT_EQ(length, line.size());
  EXPECT_TRUE(same_recovery_set(read, report_header()));
  EXPECT_EQ(read.index, 1);
}

// Parts and recovery files count together: 252 + 4 = 256 still gives gf8, while 253 + 4 = 257
// gives gf16.
TEST(RecoveryHeader, NamesTheLargeFieldPastTwoHundredFiftySixShards) {
  RecoveryHeader header = report_header();
  header.part_count = 252;
  header.recovery_count = 4;
  EXPECT_NE(build_recovery_header(header).find("|code=cauchy-gf8|"), std::string::npos);
  header.part_count = 253;
  EXPECT_NE(build_recovery_header(header).find("|code=cauchy-gf16|"), std::string::npos);
  RecoveryHeader read;
  size_t length = 0;
  EXPECT_EQ(read_recovery_header(build_recovery_header(header), read, length),
            RecoveryHeaderReading::ok);
}

// A digest takes 32 bytes, so the payload starts at 87 + 96 = 183, the own digest at 1454263, and
// the file ends at 1454295. The payload has the full part size, not that of the shorter last part.
TEST(RecoveryLayout, PlacesDigestsThenOnePartOfPayloadThenOwnDigest) {
  const RecoveryLayout layout = recovery_layout(report_header(), kReportLine.size());
  EXPECT_EQ(layout.part_digests, 87);
  EXPECT_EQ(layout.payload, 87 + 3 * 32);
  EXPECT_EQ(layout.own_digest, 87 + 3 * 32 + 1454080);
  EXPECT_EQ(layout.file_length, 87 + 4 * 32 + 1454080);
}

struct ReadingCase {
  const char* name;
  std::string line;
  RecoveryHeaderReading reading;
};

// `from` must occur in the sample line: otherwise find returns npos and replace throws
// std::out_of_range. Only the first occurrence is replaced.
std::string changed(const std::string& from, const std::string& to) {
  std::string line = kReportLine;
  line.replace(line.find(from), from.size(), to);
  return line;
}

// A line is malformed when its shape or digits do not parse, and impossible when the fields parse
// but their values cannot stand, such as last=1454081 beside size=1454080.
TEST(ReadRecoveryHeader, RefusesWhatNoSplitWrites) {
  using R = RecoveryHeaderReading;
  const ReadingCase cases[] = {
      {"a part file", "Split:REPORT.TXT=3=0|", R::not_recovery},
      {"empty", "", R::not_recovery},
      {"no line end", kReportLine.substr(0, kReportLine.size() - 1), R::malformed},
      {"no bar before the line end", changed("cauchy-gf8|", "cauchy-gf8"), R::malformed},
      {"field missing", changed("|last=91899", ""), R::malformed},
      {"fields swapped", changed("size=1454080|last=91899", "last=91899|size=1454080"),
       R::malformed},
      {"not a number", changed("parts=3", "parts=3x"), R::malformed},
      {"no digits", changed("count=2", "count="), R::malformed},
      {"sign", changed("index=1", "index=+1"), R::malformed},
      {"too many digits", changed("size=1454080", "size=1234567890123456789"), R::malformed},
      {"field after the code", changed("cauchy-gf8|", "cauchy-gf8|x|"), R::malformed},
      {"other version", changed("Recovery:1", "Recovery:2"), R::impossible},
      {"empty name", changed("REPORT.TXT", ""), R::impossible},
      {"one part", changed("parts=3", "parts=1"), R::impossible},
      {"last longer than a part", changed("last=91899", "last=1454081"), R::impossible},
      {"last empty", changed("last=91899", "last=0"), R::impossible},
      {"index zero", changed("index=1", "index=0"), R::impossible},
      {"index past the count", changed("index=1", "index=3"), R::impossible},
      {"count past 99", changed("count=2", "count=100"), R::impossible},
      {"code of the other field", changed("cauchy-gf8", "cauchy-gf16"), R::impossible},
      {"unknown code", changed("cauchy-gf8", "vandermonde"), R::impossible},
      {"parts past the field", changed("parts=3", "parts=99999"), R::impossible},
  };
  for (const ReadingCase& c : cases) {
    RecoveryHeader header;
    size_t length = 0;
    EXPECT_EQ(read_recovery_header(c.line, header, length), c.reading) << c.name;
  }
}

// The name alone fills the limit, so the newline falls beyond it and the line is refused although
// its fields are in order.
TEST(ReadRecoveryHeader, LooksForTheLineEndOnlyWithinTheLongestHeader) {
  std::string line = kReportLine;
  line.replace(line.find("REPORT.TXT"), 10, std::string(kMaxRecoveryHeaderLength, 'N'));
  RecoveryHeader header;
  size_t length = 0;
  EXPECT_EQ(read_recovery_header(line, header, length), RecoveryHeaderReading::malformed);
}

// Files of one set differ in their index, so the comparison must ignore it, yet one byte of
// difference in the last part's size means another set.
TEST(SameRecoverySet, TellsFilesOfAnotherSet) {
  RecoveryHeader other = report_header();
  other.index = 2;
  EXPECT_TRUE(same_recovery_set(report_header(), other));
  other.last_part_size = 91898;
  EXPECT_FALSE(same_recovery_set(report_header(), other));
}

}  // namespace
