#include "format/checksum_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kHex[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::string entry(const std::string& name) {
  return std::string(kHex) + " *" + name + "\n";
}

std::string ours(const std::string& rest) {
  return std::string(kChecksumListFirstLine) + "\n" + rest;
}

TEST(ChecksumListName, IsTheBaseNameWithSha256) {
  EXPECT_EQ(checksum_list_name({"REPORT", ".spt"}), "REPORT.sha256");
  EXPECT_EQ(checksum_list_name({"README", ""}), "README.sha256");
  EXPECT_EQ(checksum_list_name({"", ".spt"}), ".sha256");
}

// A part of the set is found by its name or its number, any other entry by its name; the last
// line (the rebuilt file's) is kept as well.
TEST(ChecksumListText, ReadsBackAsItsEntriesAndItsLastLine) {
  Digest one{};
  one[0] = 1;
  Digest two{};
  two[31] = 2;
  Digest three{};
  three[5] = 3;
  const std::string text =
      checksum_list_text({{"R01.spt", one}, {"R02.spt", two}, {"R.rec01", three}}, {"R.TXT", two});
  ListEntries entries;
  ASSERT_EQ(read_checksum_list(text, {"R", ".spt"}, entries), ChecksumListReading::ok) << text;
  EXPECT_EQ(entries.count, 4u);
  ASSERT_NE(find_listed(entries, "R01.spt"), nullptr);
  EXPECT_EQ(*find_listed(entries, "R01.spt"), one);
  EXPECT_EQ(find_listed(entries, "R02.spt"), find_listed_part(entries, 2));
  ASSERT_NE(find_listed_part(entries, 2), nullptr);
  EXPECT_EQ(*find_listed_part(entries, 2), two);
  ASSERT_NE(find_listed(entries, "R.rec01"), nullptr);
  EXPECT_EQ(*find_listed(entries, "R.rec01"), three);
  ASSERT_NE(find_listed(entries, "R.TXT"), nullptr);
  EXPECT_EQ(*find_listed(entries, "R.TXT"), two);
  EXPECT_EQ(find_listed(entries, "R03.spt"), nullptr);
  EXPECT_EQ(find_listed_part(entries, 3), nullptr);
  EXPECT_EQ(find_listed_part(entries, 0), nullptr);
  EXPECT_EQ(find_listed(entries, "R"), nullptr);
  EXPECT_EQ(find_listed(entries, "R1.spt"), nullptr);
  ASSERT_TRUE(entries.last_line.has_value());
  EXPECT_EQ(entries.last_line->name, "R.TXT");
  EXPECT_EQ(entries.last_line->digest, two);
}

// The text may come in pieces cut anywhere, even inside a line end: the reading is the same.
TEST(ChecksumListReader, ReadsTheTextInPiecesCutAnywhere) {
  Digest one{};
  one[0] = 1;
  const std::string text = ours("# note\r\n").insert(kChecksumListFirstLine.size(), "\r") +
                           write_list_line(one, "R01.spt") + write_list_line(one, "R.TXT") +
                           "\r\n\n";
  for (size_t piece = 1; piece <= 7; ++piece) {
    ListEntries entries;
    ChecksumListReader reader({"R", ".spt"}, entries);
    for (size_t start = 0; start < text.size(); start += piece) {
      reader.add(std::string_view(text).substr(start, piece));
    }
    ASSERT_EQ(reader.finish(), ChecksumListReading::ok) << piece;
    EXPECT_EQ(entries.count, 2u) << piece;
    EXPECT_NE(find_listed_part(entries, 1), nullptr) << piece;
    ASSERT_TRUE(entries.last_line.has_value()) << piece;
    EXPECT_EQ(entries.last_line->name, "R.TXT") << piece;
  }
}

// The list of the largest set, 32767 parts and 99 recovery files whose names a split could
// write at their longest, and a stored name as long as a header allows, every byte of the base
// name and of the stored name escaped: within the length a joiner reads, and read back whole.
TEST(ChecksumListText, TheLargestSetsListFitsTheLimit) {
  const PartSetName set{std::string(kBaseNameLength, '\n'), std::string(kPartExtension)};
  std::vector<ListedFile> files;
  for (int number = 1; number <= kMaxParts; ++number) {
    files.push_back({part_file_name(set, static_cast<int16_t>(number)), Digest{}});
  }
  for (int index = 1; index <= kMaxRecoveryFiles; ++index) {
    files.push_back({recovery_file_name(set, index), Digest{}});
  }
  EXPECT_EQ(files.back().name.size(), kLongestRecoveryName);
  const std::string text = checksum_list_text(files, {std::string(kMaxHeaderLength, '\\'), {}});
  EXPECT_LE(text.size(), kMaxChecksumListLength);
  ListEntries entries;
  ASSERT_EQ(read_checksum_list(text, set, entries), ChecksumListReading::ok);
  EXPECT_EQ(entries.count, static_cast<size_t>(kMaxParts + kMaxRecoveryFiles) + 1);
  EXPECT_NE(find_listed_part(entries, kMaxParts), nullptr);
  EXPECT_NE(find_listed(entries, part_file_name(set, 1)), nullptr);
  EXPECT_NE(find_listed(entries, recovery_file_name(set, kMaxRecoveryFiles)), nullptr);
  ASSERT_TRUE(entries.last_line.has_value());
  EXPECT_EQ(entries.last_line->name, std::string(kMaxHeaderLength, '\\'));
}

struct ReadingCase {
  const char* name;
  std::string text;
  ChecksumListReading reading;
  size_t entries;
  std::string last_line = "";  // the name on the last entry, for a list that is read
};

TEST(ReadChecksumList, TellsOursFromOthersAndWholeFromDamaged) {
  using R = ChecksumListReading;
  const ReadingCase cases[] = {
      {"only the first line", ours(""), R::ok, 0},
      {"entries and comments", ours("# note\n" + entry("A01") + "#\n" + entry("A.TXT") + "#\n"),
       R::ok, 2, "A.TXT"},
      {"the last line sorts first", ours(entry("B01") + entry("A.TXT")), R::ok, 2, "A.TXT"},
      {"the last line sorts last", ours(entry("A.TXT") + entry("B01")), R::ok, 2, "B01"},
      {"CRLF line ends", ours(entry("A01")).insert(kChecksumListFirstLine.size(), "\r"), R::ok, 1,
       "A01"},
      {"empty", "", R::not_ours, 0},
      {"sha256sum's own list", entry("A01") + entry("A02"), R::not_ours, 0},
      {"first line changed", "#" + ours(entry("A01")), R::not_ours, 0},
      {"first line alone without line end", std::string(kChecksumListFirstLine), R::damaged, 0},
      {"cut short in a line", ours(entry("A01")).substr(0, ours(entry("A01")).size() - 3),
       R::damaged, 0},
      // Empty lines at the end are nothing, as sha256sum takes them; one between lines is not.
      {"an empty line at the end", ours(entry("A01") + "\n"), R::ok, 1, "A01"},
      {"empty CRLF lines at the end", ours(entry("A01") + "\r\n\r\n"), R::ok, 1, "A01"},
      {"an empty line between entries", ours(entry("A01") + "\n" + entry("A02")), R::damaged, 0},
      {"a byte-order mark", "\xEF\xBB\xBF" + ours(entry("A01")), R::byte_order_mark, 0},
      {"a line that is no entry", ours("A01 is fine\n"), R::damaged, 0},
      {"a name listed twice", ours(entry("A01") + entry("A02") + entry("A01")), R::damaged, 0},
      {"a part listed twice", ours(entry("A01.spt") + entry("A.TXT") + entry("A01.spt")),
       R::damaged, 0},
      {"an empty line after the first", ours("\n" + entry("A01")), R::damaged, 0},
      {"only empty lines after the first", ours("\n\r\n"), R::ok, 0},
  };
  for (const ReadingCase& c : cases) {
    ListEntries entries;
    EXPECT_EQ(read_checksum_list(c.text, {"A", ".spt"}, entries), c.reading) << c.name;
    if (c.reading == R::ok) {
      EXPECT_EQ(entries.count, c.entries) << c.name;
      EXPECT_EQ(entries.last_line ? entries.last_line->name : "", c.last_line) << c.name;
    }
  }
}

}  // namespace
