/*
 * Single lines of a checksum list are read with parse_list_line and written with write_list_line,
 * and compared with tables of expected results. The lines share one digest, so the cases differ in
 * what surrounds it, in its letter case or in its length. The writing test takes its digest from a
 * parsed line and parses each line it wrote, so it depends on the reader as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "format/checksum_line.h"

namespace {

// The SHA-256 of the bytes "abc", kept in lower case because the text from digest_to_hex is
// compared with it, even for lines whose digits are upper case.
const char kHexOfAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

struct LineCase {
  // Given without its line feed; a carriage return at the end may remain and is not part of an
  // entry's name.
  std::string line;
  ListLineKind kind;
  const char* name;  // for an entry
  // True for a space and '*' after the digest, false for two spaces.
  bool binary;
};

// The rest follows the 64th digit directly, so it must bring its own separator: "0 *REPORT01.spt"
// makes a 65th digit.
std::string abc(const std::string& rest) {
  return kHexOfAbc + rest;
}

TEST(ParseListLine, ReadsWhatSha256sumWritesAndRefusesTheRest) {
  using K = ListLineKind;
  // A backslash before the digest turns escapes on: with it, the characters a\nb name a, line
  // feed, b; without it, a backslash stays as it is.
  const LineCase cases[] = {
      {abc("  REPORT01.spt"), K::entry, "REPORT01.spt", false},
      {abc(" *REPORT01.spt"), K::entry, "REPORT01.spt", true},
      {abc(" *REPORT01.spt\r"), K::entry, "REPORT01.spt", true},  // a list with CRLF line ends
      {abc("  name with  blanks "), K::entry, "name with  blanks ", false},
      {abc(" **star"), K::entry, "*star", true},
      {abc(" *#"), K::entry, "#", true},
      {"\\" + abc(" *a\\nb"), K::entry, "a\nb", true},
      {"\\" + abc(" *a\\rb\\\\c"), K::entry, "a\rb\\c", true},
      {abc(" *a\\b"), K::entry, "a\\b", true},  // unescaped line: the backslash is the name's
      {"# a comment", K::comment, "", false},
      {"#", K::comment, "", false},
      {"", K::malformed, "", false},
      {"\r", K::malformed, "", false},
      {" # not a comment", K::malformed, "", false},
      {abc("  "), K::malformed, "", false},  // no name
      {abc(" *"), K::malformed, "", false},
      {abc(" *\r"), K::malformed, "", false},
      {abc("\tREPORT01.spt"), K::malformed, "", false},
      {abc(" +REPORT01.spt"), K::malformed, "", false},
      {abc("REPORT01.spt"), K::malformed, "", false},
      {abc("0 *REPORT01.spt"), K::malformed, "", false},  // 65 digits
      {std::string(kHexOfAbc, 63) + " *REPORT01.spt", K::malformed, "", false},
      // Upper case, as sha256sum reads it too.
      {"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD *R", K::entry, "R", true},
      {"Ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015aD *R", K::entry, "R", true},
      {"g" + std::string(kHexOfAbc + 1) + " *R", K::malformed, "", false},
      {" " + abc(" *R"), K::malformed, "", false},
      {"\\" + abc(" *a\\tb"), K::malformed, "", false},  // unknown escape
      {"\\" + abc(" *ab\\"), K::malformed, "", false},   // backslash at the end
      {"\\" + abc(" *"), K::malformed, "", false},
      {"\\", K::malformed, "", false},
  };
  for (const LineCase& c : cases) {
    ListEntry entry;
    const ListLineKind kind = parse_list_line(c.line, entry);
    EXPECT_EQ(kind, c.kind) << "line \"" << c.line << "\"";
    // A wrong kind is already reported above; the fields are compared only where both sides are an
    // entry.
    if (kind == ListLineKind::entry && c.kind == ListLineKind::entry) {
      EXPECT_EQ(entry.name, c.name) << "line \"" << c.line << "\"";
      EXPECT_EQ(entry.binary, c.binary) << "line \"" << c.line << "\"";
      EXPECT_EQ(digest_to_hex(entry.digest), kHexOfAbc) << "line \"" << c.line << "\"";
    }
  }
}

// A name that ends in a backslash ends there: the byte after the line (here an 'n' that would
// make an escape) is never read.
TEST(ParseListLine, ReadsNothingPastTheEndOfAnEscapedName) {
  const std::string longer = "\\" + abc(" *ab\\n");
  ListEntry entry;
  // The view drops just the 'n', which stays in memory behind it; reading it would give an entry.
  EXPECT_EQ(parse_list_line(std::string_view(longer).substr(0, longer.size() - 1), entry),
            ListLineKind::malformed);
}

struct WriteCase {
  const char* name;
  std::string line;
};

TEST(WriteListLine, WritesBinaryModeAndEscapesAsSha256sumDoes) {
  ListEntry abc_entry;
  ASSERT_EQ(parse_list_line(abc(" *x"), abc_entry), ListLineKind::entry);
  // Line feed, carriage return and backslash are escaped and put a backslash before the digest;
  // escape and tab bytes go out unchanged.
  const WriteCase cases[] = {
      {"REPORT01.spt", abc(" *REPORT01.spt\n")},
      {"REPORT.TXT", abc(" *REPORT.TXT\n")},
      {"a b", abc(" *a b\n")},
      {"a\nb", "\\" + abc(" *a\\nb\n")},
      {"a\rb", "\\" + abc(" *a\\rb\n")},
      {"a\\b", "\\" + abc(" *a\\\\b\n")},
      {"\x1b\t#", abc(" *\x1b\t#\n")},
  };
  for (const WriteCase& c : cases) {
    const std::string line = write_list_line(abc_entry.digest, c.name);
    EXPECT_EQ(line, c.line) << "name \"" << c.name << "\"";
    // What is written reads back as the same entry.
    ListEntry read;
    // The parser takes a line without its line feed, so the last byte is cut off.
    ASSERT_EQ(parse_list_line(std::string_view(line).substr(0, line.size() - 1), read),
              ListLineKind::entry)
        << "name \"" << c.name << "\"";
    EXPECT_EQ(read.name, c.name);
    EXPECT_TRUE(read.binary);
    EXPECT_EQ(read.digest, abc_entry.digest);
  }
}

}  // namespace
