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

// The entries come back sorted by name ('.' sorts before the digits), so that a name is found
// at once among the 32767 of the largest set; the last line (the rebuilt file's) is kept as well.
TEST(ChecksumListText, ReadsBackAsItsEntriesSortedByNameAndItsLastLine) {
  Digest one{};
  one[0] = 1;
  Digest two{};
  two[31] = 2;
  const std::string text = checksum_list_text({{"R01.spt", one}, {"R02.spt", two}}, {"R.TXT", two});
  ListEntries entries;
  ASSERT_EQ(read_checksum_list(text, entries), ChecksumListReading::ok) << text;
  const std::vector<ListEntry>& sorted = entries.by_name;
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].name, "R.TXT");
  EXPECT_EQ(sorted[1].name, "R01.spt");
  EXPECT_EQ(sorted[1].digest, one);
  EXPECT_EQ(sorted[2].name, "R02.spt");
  EXPECT_EQ(sorted[2].digest, two);
  EXPECT_EQ(find_listed(entries, "R02.spt"), &sorted[2]);
  EXPECT_EQ(find_listed(entries, "R.TXT"), &sorted[0]);
  EXPECT_EQ(find_listed(entries, "R03.spt"), nullptr);
  EXPECT_EQ(find_listed(entries, "R"), nullptr);
  ASSERT_TRUE(entries.last_line.has_value());
  EXPECT_EQ(entries.last_line->name, "R.TXT");
  EXPECT_EQ(entries.last_line->digest, two);
}

// The list of the largest set, 32767 parts whose names a split could write at their longest,
// and a stored name as long as a header allows, every byte of it escaped: within the length a
// joiner reads, and read back whole.
TEST(ChecksumListText, TheLargestSetsListFitsTheLimit) {
  std::vector<ListedFile> parts;
  for (int number = 1; number <= kMaxParts; ++number) {
    const std::string name = std::string(kBaseNameLength, 'B') +
                             part_number_text(static_cast<int16_t>(number)) +
                             std::string(kPartExtension);
    parts.push_back({name, Digest{}});
  }
  const std::string text = checksum_list_text(parts, {std::string(kMaxHeaderLength, '\\'), {}});
  EXPECT_LE(text.size(), kMaxChecksumListLength);
  ListEntries entries;
  ASSERT_EQ(read_checksum_list(text, entries), ChecksumListReading::ok);
  EXPECT_EQ(entries.by_name.size(), static_cast<size_t>(kMaxParts) + 1);
  EXPECT_NE(find_listed(entries, "BBBBBB32767.spt"), nullptr);
  EXPECT_NE(find_listed(entries, "BBBBBB01.spt"), nullptr);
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
  };
  for (const ReadingCase& c : cases) {
    ListEntries entries;
    EXPECT_EQ(read_checksum_list(c.text, entries), c.reading) << c.name;
    if (c.reading == R::ok) {
      EXPECT_EQ(entries.by_name.size(), c.entries) << c.name;
      EXPECT_EQ(entries.last_line ? entries.last_line->name : "", c.last_line) << c.name;
    }
  }
}

}  // namespace
