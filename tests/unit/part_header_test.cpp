/*
 * Pins the bytes of part headers from both sides, writing and reading. The builders are compared
 * with literal text, and the length functions with the size of what the builders return, so that a
 * size worked out beforehand matches the header written. The reading side first cuts a header off
 * at its bar, then checks it as a first part's or a continuation's. Further tests cover the zeros
 * that hold the count's place in an unfinished split, and telling from a header alone whether a
 * part belongs to a set.
 */
#include "format/part_header.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "format/part_names.h"

namespace {

TEST(HeaderBuilding, WritesTheFieldsInOrder) {
  EXPECT_EQ(build_first_part_header("REPORT.TXT", 3), "Split:REPORT.TXT=3=0|");
  EXPECT_EQ(build_first_part_header("README", 3), "Split:README=3=0|");
  EXPECT_EQ(build_first_part_header("ARCHIV.TAR.Z", 42), "Split:ARCHIV.TAR.Z=42=0|");
  EXPECT_EQ(build_continuation_header("REPORT.TXT", "02"), "Sp:REPORT.TXT=02|");
  EXPECT_EQ(build_continuation_header("README", "99"), "Sp:README=99|");
  // The length functions take the size of the name, not the name itself; 10 is the size of
  // "REPORT.TXT".
  EXPECT_EQ(first_part_header_length(10, 3), build_first_part_header("REPORT.TXT", 3).size());
  EXPECT_EQ(first_part_header_length(10, 42), build_first_part_header("REPORT.TXT", 42).size());
  EXPECT_EQ(build_continuation_header("README", "100"), "Sp:README=100|");
  EXPECT_EQ(build_first_part_header("README", 32767), "Split:README=32767=0|");
  // The numbers stand on both sides of the steps where a digit is added: "Sp:README=99|" is 13
  // bytes, "Sp:README=100|" is 14.
  for (const int number : {2, 99, 100, 999, 1000, 32767}) {
    EXPECT_EQ(
        continuation_header_length(6, number),
        build_continuation_header("README", part_number_text(static_cast<int16_t>(number))).size())
        << number;
  }
}

TEST(HeaderBuilding, NameFieldMustNotHoldASeparator) {
  EXPECT_TRUE(name_field_is_storable("REPORT.TXT"));
  EXPECT_TRUE(name_field_is_storable(""));
  // '=' parts the fields and '|' ends the header, so a name holding either would be cut short when
  // read back.
  EXPECT_FALSE(name_field_is_storable("A=B.TXT"));
  EXPECT_FALSE(name_field_is_storable("A|B.TXT"));
}

TEST(TakeHeader, StopsAfterTheFirstBarOrAt300Bytes) {
  EXPECT_EQ(take_header("Sp:A=02|data|more"), "Sp:A=02|");
  EXPECT_EQ(take_header(""), "");
  EXPECT_EQ(take_header("Split:"), "Split:");
  // The bar is byte 407 here, out of reach, so the result is 300 bytes with no bar at its end. A
  // bar that is byte 300 itself is still taken, and one at byte 301 is not.
  const std::string long_start = "Split:" + std::string(400, 'x') + "|";
  EXPECT_EQ(take_header(long_start).size(), 300u);
  const std::string bar_at_300 = std::string(299, 'x') + "|";
  EXPECT_EQ(take_header(bar_at_300), bar_at_300);
  EXPECT_EQ(take_header(std::string(300, 'x') + "|").size(), 300u);
}

struct FirstCase {
  std::string header;
  bool ok;
  const char* name_field;
  // The count as a signed 16-bit value: 70000 keeps its low 16 bits, 70000 - 65536 = 4464, and a
  // field with no number reads as 0. Neither makes the header invalid.
  int16_t count;
};

TEST(FirstPartHeaderCheck, AcceptsCompleteHeadersAndReadsTheCount) {
  const FirstCase cases[] = {
      {"Split:REPORT.TXT=3=0|", true, "REPORT.TXT", 3},
      {"Split:REPORT.TXT=3=7|", true, "REPORT.TXT", 3},  // reserved field is not looked at
      {"Split:REPORT.TXT=-2=0|", true, "REPORT.TXT", -2},
      {"Split:REPORT.TXT=x=0|", true, "REPORT.TXT", 0},
      {"Split:REPORT.TXT=70000=0|", true, "REPORT.TXT", 4464},
      {"Split:=3=0|", true, "", 3},
      {"Split:REPORT.TXT=3==|", true, "REPORT.TXT", 3},
      {"", false, "", 0},
      {"Split", false, "", 0},
      {"Split:", false, "", 0},
      {"split:REPORT.TXT=3=0|", false, "", 0},
      {"xSplit:REPORT.TXT=3=0|", false, "", 0},  // the tag stands at byte 0 or nowhere
      {"Sp:REPORT.TXT=02|", false, "", 0},
      {"Split:REPORT.TXT|", false, "", 0},
      {"Split:REPORT.TXT=3|", false, "", 0},
      {"Split:REPORT.TXT=3=0", false, "", 0},
      {"Split:" + std::string(294, 'x'), false, "", 0},
  };
  for (const FirstCase& c : cases) {
    FirstPartHeader header;
    const FirstHeaderCheck result = check_first_part_header(c.header, header);
    EXPECT_EQ(result == FirstHeaderCheck::ok, c.ok) << c.header;
    // The fields are compared just for accepted headers; in the refused rows the name and count
    // are fillers.
    if (c.ok && result == FirstHeaderCheck::ok) {
      EXPECT_EQ(header.name_field, c.name_field) << c.header;
      EXPECT_EQ(header.part_count, c.count) << c.header;
      // The length takes in the closing bar, so it is also the offset of the first data byte: 21
      // for "Split:REPORT.TXT=3=0|".
      EXPECT_EQ(header.length, c.header.size()) << c.header;
    }
  }
}

// A split that has not finished writes its count field as zeros, as many as the real count has
// digits, so that the real count later takes their place byte for byte. Only a field of zeros
// alone marks it; any other count that reads as 0 is a damaged header.
TEST(UnfinishedSplit, ZerosOfTheCountsWidthStandWhereTheCountGoes) {
  EXPECT_EQ(unfinished_count_field(3), "0");
  EXPECT_EQ(unfinished_count_field(10), "00");
  EXPECT_EQ(unfinished_count_field(99), "00");
  EXPECT_EQ(unfinished_count_field(100), "000");
  EXPECT_EQ(unfinished_count_field(32767), "00000");
  const std::string real = build_first_part_header("REPORT.TXT", 42);
  std::string unfinished = real;
  // The count stands after "Split:", the name and one '=', so at 6 + 10 + 1 = 17. Replacing two
  // bytes with two zeros leaves the rest of the header where it was.
  unfinished.replace(count_field_offset(10), 2, unfinished_count_field(42));
  EXPECT_EQ(unfinished, "Split:REPORT.TXT=00=0|");
}

TEST(UnfinishedSplit, OnlyACountFieldOfZerosMarksIt) {
  // Several unmarked rows also come to 0 as numbers, such as "-0", "0x" and 65536, which wraps to
  // 0 in 16 bits. The mark therefore has to come from the field's text and not from the count
  // read.
  const std::pair<const char*, bool> cases[] = {
      {"Split:REPORT.TXT=0=0|", true},
      {"Split:REPORT.TXT=00=0|", true},
      {"Split:=0=0|", true},
      {"Split:REPORT.TXT=3=0|", false},
      {"Split:REPORT.TXT=10=0|", false},
      {"Split:REPORT.TXT==0|", false},
      {"Split:REPORT.TXT=x=0|", false},
      {"Split:REPORT.TXT=-0=0|", false},
      {"Split:REPORT.TXT= 0=0|", false},
      {"Split:REPORT.TXT=0x=0|", false},
      {"Split:REPORT.TXT=65536=0|", false},
  };
  for (const auto& [header, unfinished] : cases) {
    FirstPartHeader first;
    // An unfinished split still passes the header check, so a caller has to look at
    // split_unfinished as well as at the result.
    ASSERT_EQ(check_first_part_header(header, first), FirstHeaderCheck::ok) << header;
    EXPECT_EQ(first.split_unfinished, unfinished) << header;
  }
}

struct ContinuationCase {
  const char* header;
  int16_t expected_number;
  ContinuationHeaderCheck result;
};

TEST(ContinuationHeaderCheck, TestsTagThenNameThenNumber) {
  using R = ContinuationHeaderCheck;
  // The order of the tests shows where two things are wrong: "Sp:OTHER.TXT=03|" has another name
  // and another number, and reports the name. Names must match in case and length, while numbers
  // are compared by value, so "02", "2", "+2" and "2x" all pass for part 2.
  const ContinuationCase cases[] = {
      {"Sp:REPORT.TXT=02|", 2, R::ok},
      {"Sp:REPORT.TXT=2|", 2, R::ok},
      {"Sp:REPORT.TXT=+2|", 2, R::ok},
      {"Sp:REPORT.TXT=2x|", 2, R::ok},
      {"Sp:REPORT.TXT=03|", 2, R::incorrect_part},
      {"Sp:REPORT.TXT=|", 2, R::incorrect_part},
      {"Sp:report.txt=02|", 2, R::name_mismatch},
      {"Sp:REPORT.TX=02|", 2, R::name_mismatch},
      {"Sp:REPORT.TXTX=02|", 2, R::name_mismatch},
      {"Sp:OTHER.TXT=03|", 2, R::name_mismatch},
      {"Split:REPORT.TXT=3=0|", 2, R::bad_header},
      {"SP:REPORT.TXT=02|", 2, R::bad_header},
      {"", 2, R::bad_header},
      {"Sp:", 2, R::bad_header},
      {"Sp:REPORT.TXT|", 2, R::bad_header},
      {"Sp:REPORT.TXT=02", 2, R::bad_header},
  };
  for (const ContinuationCase& c : cases) {
    size_t length = 0;
    EXPECT_EQ(check_continuation_header(c.header, "REPORT.TXT", c.expected_number, length),
              c.result)
        << c.header;
    // The length is checked just for accepted headers; nothing is expected of it after a refusal.
    if (c.result == R::ok) {
      EXPECT_EQ(length, std::string(c.header).size()) << c.header;
    }
  }
}

}  // namespace

namespace {

TEST(HeaderNamesSet, TellsAPartOfTheSetByItsNameFieldWhateverItsNumber) {
  // Both kinds of header count, and a number that is missing or out of place does no harm. The
  // header must still be complete: without its closing bar, "Sp:R.TXT=02" is no part of the set
  // even though the name fits.
  const std::pair<std::string, bool> cases[] = {
      {"Split:R.TXT=3=0|", true}, {"Split:R.TXT=0=x|", true}, {"Sp:R.TXT=03|", true},
      {"Sp:R.TXT=77|", true},     {"Sp:R.TXT=|", true},       {"Split:Q.TXT=3=0|", false},
      {"Sp:r.txt=02|", false},    {"Sp:R.TXT=02", false},     {"Sp:R.TXT", false},
      {"Split:R.TXT=3", false},   {"R.TXT", false},           {"", false},
      {"xSp:R.TXT=02|", false},
  };
  for (const auto& [header, is_part] : cases) {
    EXPECT_EQ(header_names_set(header, "R.TXT"), is_part) << header;
  }
}

}  // namespace
