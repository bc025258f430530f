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

TEST(ChecksumListText, ReadsBackAsItsEntriesInOrder) {
  Digest one{};
  one[0] = 1;
  Digest two{};
  two[31] = 2;
  const std::string text = checksum_list_text({{"R01.spt", one}, {"R02.spt", two}}, {"R.TXT", one});
  std::vector<ListEntry> entries;
  ASSERT_EQ(read_checksum_list(text, entries), ChecksumListReading::ok) << text;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "R01.spt");
  EXPECT_EQ(entries[0].digest, one);
  EXPECT_EQ(entries[1].name, "R02.spt");
  EXPECT_EQ(entries[1].digest, two);
  EXPECT_EQ(entries[2].name, "R.TXT");
  EXPECT_EQ(find_listed(entries, "R02.spt"), &entries[1]);
  EXPECT_EQ(find_listed(entries, "R03.spt"), nullptr);
}

struct ReadingCase {
  const char* name;
  std::string text;
  ChecksumListReading reading;
  size_t entries;
};

TEST(ReadChecksumList, TellsOursFromOthersAndWholeFromDamaged) {
  using R = ChecksumListReading;
  const ReadingCase cases[] = {
      {"only the first line", ours(""), R::ok, 0},
      {"entries and comments", ours("# note\n" + entry("A01") + "#\n" + entry("A.TXT")), R::ok, 2},
      {"CRLF line ends", ours(entry("A01")).insert(kChecksumListFirstLine.size(), "\r"), R::ok, 1},
      {"empty", "", R::not_ours, 0},
      {"sha256sum's own list", entry("A01") + entry("A02"), R::not_ours, 0},
      {"first line changed", "#" + ours(entry("A01")), R::not_ours, 0},
      {"first line alone without line end", std::string(kChecksumListFirstLine), R::damaged, 0},
      {"cut short in a line", ours(entry("A01")).substr(0, ours(entry("A01")).size() - 3),
       R::damaged, 0},
      // Empty lines at the end are nothing, as sha256sum takes them; one between lines is not.
      {"an empty line at the end", ours(entry("A01") + "\n"), R::ok, 1},
      {"empty CRLF lines at the end", ours(entry("A01") + "\r\n\r\n"), R::ok, 1},
      {"an empty line between entries", ours(entry("A01") + "\n" + entry("A02")), R::damaged, 0},
      {"a byte-order mark", "\xEF\xBB\xBF" + ours(entry("A01")), R::byte_order_mark, 0},
      {"a line that is no entry", ours("A01 is fine\n"), R::damaged, 0},
      {"a name listed twice", ours(entry("A01") + entry("A02") + entry("A01")), R::damaged, 0},
  };
  for (const ReadingCase& c : cases) {
    std::vector<ListEntry> entries;
    EXPECT_EQ(read_checksum_list(c.text, entries), c.reading) << c.name;
    if (c.reading == R::ok) {
      EXPECT_EQ(entries.size(), c.entries) << c.name;
    }
  }
}

}  // namespace
