/*
 * Checks the rules that decide whether the parts of a split set fit together. The count that part
 * 01 announces is parsed from its header and then judged; part 01's own size and the sizes of
 * later parts are judged from plain numbers. The cases sit on both sides of each limit.
 */
#include "format/set_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CountCase {
  const char* header;
  PartCountCheck expected;
};

TEST(PartCountCheck, TakesTheCountsAFinishedSplitWrites) {
  const CountCase cases[] = {
      {"Split:A.TXT=1=0|", PartCountCheck::ok},
      {"Split:A.TXT=99=0|", PartCountCheck::ok},
      {"Split:A.TXT=100=0|", PartCountCheck::ok},
      {"Split:A.TXT=32767=0|", PartCountCheck::ok},
      {"Split:A.TXT=32768=0|", PartCountCheck::more_than_a_set_holds},  // negative once reduced
      {"Split:A.TXT=65537=0|", PartCountCheck::more_than_a_set_holds},  // 1 once reduced
      {"Split:A.TXT=0=0|", PartCountCheck::split_unfinished},
      {"Split:A.TXT=00=0|", PartCountCheck::split_unfinished},
      {"Split:A.TXT=00000=0|", PartCountCheck::split_unfinished},
      {"Split:A.TXT=-2=0|", PartCountCheck::fewer_than_one},
      {"Split:A.TXT==0|", PartCountCheck::fewer_than_one},
  };
  for (const CountCase& c : cases) {
    FirstPartHeader header;
    // Parsing must succeed even for counts that are refused next, because check_part_count works
    // on the header filled in here.
    ASSERT_EQ(check_first_part_header(c.header, header), FirstHeaderCheck::ok) << c.header;
    EXPECT_EQ(check_part_count(header), c.expected) << c.header;
  }
}

struct SizeCase {
  int16_t count;
  int64_t first_size;
  int16_t number;
  int64_t size;
  PartSizeCheck expected;
};

// A K is 1024 bytes: 12287 is one byte short of 12 K and fails for a set of two, but passes for a
// set of one.
TEST(PartSizeCheck, Part01IsAWholeNumberOfKUpToTheLargestPart) {
  const SizeCase cases[] = {
      {2, 1024, 1, 1024, PartSizeCheck::ok},
      {2, 32767 * 1024, 1, 32767 * 1024, PartSizeCheck::ok},
      {2, 32768 * 1024, 1, 32768 * 1024, PartSizeCheck::not_a_part_size},
      {2, 12287, 1, 12287, PartSizeCheck::not_a_part_size},
      {2, 0, 1, 0, PartSizeCheck::not_a_part_size},
      {1, 12287, 1, 12287, PartSizeCheck::ok},  // a set of one part has nothing to compare
  };
  // Only the count and the first size reach this check; the other two columns just repeat part 01.
  for (const SizeCase& c : cases) {
    EXPECT_EQ(check_first_part_size(c.count, c.first_size), c.expected) << c.first_size;
  }
}

// In a set of three, part 2 must have exactly 12288 bytes, while part 3, the last, may have from 1
// to 12288.
TEST(PartSizeCheck, LaterPartsAreAsLongAsPart01AndTheLastNoLonger) {
  const SizeCase cases[] = {
      {3, 12288, 2, 12288, PartSizeCheck::ok},
      {3, 12288, 2, 12287, PartSizeCheck::not_the_first_size},
      {3, 12288, 2, 12289, PartSizeCheck::not_the_first_size},
      {3, 12288, 3, 1, PartSizeCheck::ok},
      {3, 12288, 3, 12288, PartSizeCheck::ok},
      {3, 12288, 3, 12289, PartSizeCheck::longer_than_first},
      {1, 12288, 1, 99999, PartSizeCheck::ok},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(check_part_size(c.count, c.first_size, c.number, c.size), c.expected)
        << "part " << c.number << " of " << c.count << ", " << c.size << " bytes";
  }
}

}  // namespace
