#include "format/part_names.h"

#include <gtest/gtest.h>

namespace {

struct SourceCase {
  const char* path;
  const char* base_name;  // after the cut to six bytes
  const char* source_extension;
  const char* part_extension;
};

TEST(SourceName, TakesTheLastComponentApartAtItsFirstDot) {
  const SourceCase cases[] = {
      {"REPORT.TXT", "REPORT", ".TXT", ".spt"},
      {"README", "README", "", ""},
      {"LONGNAME.DAT", "LONGNA", ".DAT", ".spt"},
      {"C:\\DATA\\SUB\\ARCHIVE.ZIP", "ARCHIV", ".ZIP", ".spt"},
      {"B:NOTES.DOC", "NOTES", ".DOC", ".spt"},
      {"ARCHIVE.TAR.Z", "ARCHIV", ".TAR.Z", ".spt"},
      {"C:\\V1.0\\README", "README", "", ""},
      {"REPORT.", "REPORT", ".", ".spt"},
      {"ARCHIVES", "ARCHIV", "", ""},
      {"data/sub/REPORT.TXT", "REPORT", ".TXT", ".spt"},
      {"C:/DATA/REPORT.TXT", "REPORT", ".TXT", ".spt"},
      {".profile", "", ".profile", ".spt"},
      {"dir/", "", "", ""},
  };
  for (const SourceCase& c : cases) {
    SourceName name = decompose_source_name(c.path);
    EXPECT_EQ(cut_base_name(name.set.base_name, true), c.base_name) << c.path;
    EXPECT_EQ(name.source_extension, c.source_extension) << c.path;
    EXPECT_EQ(name.set.part_extension, c.part_extension) << c.path;
  }
}

struct CutCase {
  const char* base_name;
  bool utf8;
  const char* cut;
};

TEST(CutBaseName, KeepsSixBytesWithoutSplittingAUtf8Character) {
  const CutCase cases[] = {
      {"ABCDEFGH", true, "ABCDEF"},
      {"ABC", true, "ABC"},
      {"ABCDEF", true, "ABCDEF"},
      // "ÄÖÜé" is 8 bytes; the sixth byte is the first half of "é".
      {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA9", true, "\xC3\x84\xC3\x96\xC3\x9C"},
      // "abcde" then a 2-byte character: the cut falls inside it and moves back.
      {"abcde\xC3\xA9xyz", true, "abcde"},
      // A 3-byte character at bytes 5 to 7.
      {"abcd\xE2\x82\xAC", true, "abcd"},
      // Bytes that cannot be UTF-8 (no character starts within reach) are cut where they stand.
      {"\x80\x80\x80\x80\x80\x80\x80x", true, "\x80\x80\x80\x80\x80\x80"},
      {"ab\x80\x80\x80\x80\x80x", true, "ab\x80\x80\x80\x80"},
      // A four-byte character at bytes 3 to 6 is kept out whole.
      {"abc\xF0\x9F\x98\x80", true, "abc"},
      // A four-byte character at bytes 2 to 5, then a stray continuation byte at the cut: no
      // character is split, so all six bytes stay (a lead byte looked for four bytes back
      // would drop the whole character).
      {"ab\xF0\x9F\x98\x80\x80x", true, "ab\xF0\x9F\x98\x80"},
      // Stray continuation bytes before the cut go; the ASCII byte or the whole character before
      // them stays.
      {"abcde\x80\x80", true, "abcde"},
      {"abcd\xC3\xA9\x80x", true, "abcd\xC3\xA9"},
      {"abc\xE2\x82\xAC\x80\x80", true, "abc\xE2\x82\xAC"},
      {"abcde\xC3\x80\x80", true, "abcde"},
      // Where names are not UTF-8 the cut is six bytes, whatever they are.
      {"abcde\xC3\xA9xyz", false, "abcde\xC3"},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(cut_base_name(c.base_name, c.utf8), c.cut) << c.base_name;
  }
}

struct FirstPartCase {
  const char* path;
  const char* directory_prefix;
  const char* base_name;
  const char* extension;
};

TEST(FirstPartPath, DropsThePartNumberFromTheLastComponent) {
  const FirstPartCase cases[] = {
      {"REPORT01.spt", "", "REPORT", ".spt"},
      {"README01", "", "README", ""},
      {"A:\\SETS\\ARCHIV01.spt", "A:\\SETS\\", "ARCHIV", ".spt"},
      {"A:NOTES01.spt", "A:", "NOTES", ".spt"},
      {"C:\\V1.0\\README01", "C:\\V1.0\\", "README", ""},
      {"REPORTAB.spt", "", "REPORT", ".spt"},
      {"01.spt", "", "", ".spt"},
      {"1.spt", "", "", ".spt"},
      {"parts/REPORT01.spt", "parts/", "REPORT", ".spt"},
      {"ARCHIV01.TAR.Z", "", "ARCHIV", ".TAR.Z"},
      {"", "", "", ""},
  };
  for (const FirstPartCase& c : cases) {
    FirstPartPath parts = decompose_first_part_path(c.path);
    EXPECT_EQ(parts.directory_prefix, c.directory_prefix) << c.path;
    EXPECT_EQ(parts.set.base_name, c.base_name) << c.path;
    EXPECT_EQ(parts.set.part_extension, c.extension) << c.path;
  }
}

// Parts 1 to 99 take two digits; from part 100 on the number takes as many as it needs.
TEST(PartNumberText, TwoDigitsUpTo99ThenAsManyAsTheNumberNeeds) {
  const std::pair<int16_t, const char*> cases[] = {
      {1, "01"},    {9, "09"},      {10, "10"},     {99, "99"},       {100, "100"},
      {999, "999"}, {1000, "1000"}, {9999, "9999"}, {10000, "10000"}, {32767, "32767"}};
  for (const auto& [number, text] : cases) {
    EXPECT_EQ(part_number_text(number), text);
    EXPECT_EQ(part_number_width(number), std::string(text).size()) << number;
  }
}

TEST(PartPath, PutsThePiecesTogetherWithNothingBetween) {
  EXPECT_EQ(part_path("", {"REPORT", ".spt"}, 1), "REPORT01.spt");
  EXPECT_EQ(part_path("A:", {"REPORT", ".spt"}, 2), "A:REPORT02.spt");
  EXPECT_EQ(part_path("B:\\SETS\\", {"ARCHIV", ""}, 3), "B:\\SETS\\ARCHIV03");
  EXPECT_EQ(part_path("", {"R", ".spt"}, 99), "R99.spt");
  EXPECT_EQ(part_file_name({"", ".spt"}, 10), "10.spt");
  EXPECT_EQ(part_path("", {"REPORT", ".spt"}, 100), "REPORT100.spt");
  EXPECT_EQ(part_path("A:\\", {"README", ""}, 32767), "A:\\README32767");
}

// A name is a part's only as part_file_name writes it: the set's base name and extension
// around the number's own digits.
TEST(PartNumberInName, InvertsThePartFileName) {
  const PartSetName report{"REPORT", ".spt"};
  const std::pair<const char*, int> cases[] = {{"REPORT01.spt", 1},
                                               {"REPORT99.spt", 99},
                                               {"REPORT100.spt", 100},
                                               {"REPORT32767.spt", 32767},
                                               {"REPORT1.spt", 0},
                                               {"REPORT001.spt", 0},
                                               {"REPORT0100.spt", 0},
                                               {"REPORT00.spt", 0},
                                               {"REPORT32768.spt", 0},
                                               {"REPORT99999.spt", 0},
                                               {"REPORT1a.spt", 0},
                                               {"REPORT01.sp", 0},
                                               {"REPORT01.spt.tmp", 0},
                                               {"REPORX01.spt", 0},
                                               {"REPORT.sha256", 0},
                                               {"REPORT.TXT", 0},
                                               {"", 0}};
  for (const auto& [name, number] : cases) {
    EXPECT_EQ(part_number_in_name(report, name), number) << name;
  }
  EXPECT_EQ(part_number_in_name({"A1", ""}, "A101"), 1);
  EXPECT_EQ(part_number_in_name({"", ".spt"}, "10.spt"), 10);
}

}  // namespace
