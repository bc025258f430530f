// Cut, then join: the rebuilt file is the source byte for byte, over sizes around the edges of
// the part layout and over several part sizes and kinds of names.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

struct RoundTripCase {
  const char* name;
  const char* source_name;
  std::vector<std::string> cut_options;
  size_t size;
  int parts;  // parts the set holds
  const char* first_part;
  const char* rebuilt_name;  // the stored name: the base name is cut to six characters
};

class RoundTrip : public CliTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, JoinGivesBackTheSource) {
  const RoundTripCase& c = GetParam();
  if (const std::string why = posix_only_names({c.source_name}); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const std::string source = pattern_bytes(c.size, static_cast<uint32_t>(c.size));
  write_file(c.source_name, source);
  std::vector<std::string> cut_arguments = c.cut_options;
  cut_arguments.push_back(c.source_name);

  RunResult cut = cutpart(cut_arguments);
  ASSERT_EQ(cut.status, 1) << cut.err;
  ASSERT_EQ(std::remove(path(c.source_name).c_str()), 0);

  RunResult join = sewpart({c.first_part});

  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(join.err, console(join_summary(static_cast<int64_t>(c.size), c.rebuilt_name)));
  EXPECT_TRUE(read_file(c.rebuilt_name) == source) << "the rebuilt file differs from the source";

  // The set holds exactly the expected parts, and the joiner read each of them once.
  const std::string first = c.first_part;
  const size_t dot = std::min(first.find('.'), first.size());
  const std::string base = first.substr(0, dot - 2);
  const std::string extension = first.substr(dot);
  EXPECT_TRUE(exists(part_name(base, c.parts, extension)));
  EXPECT_FALSE(exists(part_name(base, c.parts + 1, extension)));
  EXPECT_EQ(occurrences(join.out, "Reading data from "), static_cast<size_t>(c.parts));
}

// LETTER.DOC at the default 12288 bytes: a continuation header of 17 bytes leaves slices of 12271
// bytes; part 01's header of 21 bytes leaves 12267. Two parts hold 24538 bytes, three 36809.
// At -filesize 1 (1024 bytes) the slices are 1007 bytes; part 01 holds 1003 bytes while the
// count has one digit and 1002 with two: nine parts hold 9059 bytes, 99 parts hold 99688.
// From part 100 on a continuation header is a byte longer, from part 1000 on two: 100 parts
// hold 100693 bytes, 999 parts 1005087.
// At -filesize 32 (32768 bytes) the slices are 32751 bytes and part 01 holds 32747.
const RoundTripCase kRoundTrips[] = {
    {"Default_PartSizePlus1", "LETTER.DOC", {}, 12289, 2, "LETTER01.spt", "LETTER.DOC"},
    {"Default_TwoSlicesMinus3", "LETTER.DOC", {}, 24539 - 3, 2, "LETTER01.spt", "LETTER.DOC"},
    {"Default_TwoPartsFull", "LETTER.DOC", {}, 24538, 2, "LETTER01.spt", "LETTER.DOC"},
    {"Default_CountEdge24539", "LETTER.DOC", {}, 24539, 3, "LETTER01.spt", "LETTER.DOC"},
    {"Default_TwoSlices", "LETTER.DOC", {}, 2 * 12271, 3, "LETTER01.spt", "LETTER.DOC"},
    {"Default_TwoSlicesPlus3", "LETTER.DOC", {}, 2 * 12271 + 3, 3, "LETTER01.spt", "LETTER.DOC"},
    {"Default_ThreeSlicesMinus5", "LETTER.DOC", {}, 3 * 12271 - 5, 3, "LETTER01.spt", "LETTER.DOC"},
    {"Default_ThreePartsFull", "LETTER.DOC", {}, 36809, 3, "LETTER01.spt", "LETTER.DOC"},
    {"Default_ThreeSlicesMinus3", "LETTER.DOC", {}, 3 * 12271 - 3, 4, "LETTER01.spt", "LETTER.DOC"},
    {"Default_ThreeSlicesPlus3", "LETTER.DOC", {}, 3 * 12271 + 3, 4, "LETTER01.spt", "LETTER.DOC"},
    {"Size1K_PartSizePlus1",
     "LETTER.DOC",
     {"-filesize", "1"},
     1025,
     2,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_NinePartsFull",
     "LETTER.DOC",
     {"-filesize", "1"},
     9059,
     9,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_TenPartsTwoDigitCount",
     "LETTER.DOC",
     {"-filesize", "1"},
     9060,
     10,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_99PartsMinus3",
     "LETTER.DOC",
     {"-filesize", "1"},
     99688 - 3,
     99,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_99PartsFull",
     "LETTER.DOC",
     {"-filesize", "1"},
     99688,
     99,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_100PartsThreeDigitCount",
     "LETTER.DOC",
     {"-filesize", "1"},
     99688 + 1,
     100,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_100PartsFull",
     "LETTER.DOC",
     {"-filesize", "1"},
     100693,
     100,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_101Parts",
     "LETTER.DOC",
     {"-filesize", "1"},
     100693 + 1,
     101,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_999PartsFull",
     "LETTER.DOC",
     {"-filesize", "1"},
     1005087,
     999,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size1K_1000Parts",
     "LETTER.DOC",
     {"-filesize", "1"},
     1005087 + 1,
     1000,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size32K_PartSizePlus1",
     "LETTER.DOC",
     {"-filesize", "32"},
     32769,
     2,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size32K_TwoPartsFull",
     "LETTER.DOC",
     {"-filesize", "32"},
     32747 + 32751,
     2,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size32K_TwoPartsFullPlus1",
     "LETTER.DOC",
     {"-filesize", "32"},
     32747 + 32751 + 1,
     3,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"Size32K_FourBuffersPlus3",
     "LETTER.DOC",
     {"-filesize", "32"},
     4 * 32768 + 3,
     5,
     "LETTER01.spt",
     "LETTER.DOC"},
    {"NoExtension", "README", {"-filesize", "1"}, 5000, 5, "README01", "README"},
    {"TwoDots", "ARCHIVE.TAR.Z", {"-filesize", "1"}, 5000, 5, "ARCHIV01.spt", "ARCHIV.TAR.Z"},
    {"LongBaseName", "LONGNAME.DAT", {}, 30000, 3, "LONGNA01.spt", "LONGNA.DAT"},
    {"TrailingDot", "REPORT.", {"-filesize", "1"}, 3000, 3, "REPORT01.spt", "REPORT."},
};

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, ::testing::ValuesIn(kRoundTrips), CaseName());

}  // namespace
}  // namespace cli
