#include "stored_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PlainCase {
  std::string name;
  bool plain_on_posix;
  bool plain_on_windows;
};

TEST(PlainFileName, RefusesNamesThatLeaveTheDirectoryOrHoldControlBytes) {
  const PlainCase cases[] = {
      {"REPORT.TXT", true, true}, {"r\xC3\xA9sum\xC3\xA9.txt", true, true},  // UTF-8 is printable
      {"CONFIG.SYS", true, true}, {"CONSOLE", true, true},
      {"COM10", true, true},      {"LPT0", true, true},
      {"", false, false},         {".", false, false},
      {"..", false, false},       {"../x", false, false},
      {"a/b", false, false},      {"a\\b", false, false},
      {"C:X", false, false},      {"Q\x1b]0;owned\x07.TXT", false, false},
      {"A\rB", false, false},     {"A\nB", false, false},
      {"A\tB", false, false},     {"A\x7f", false, false},
      {"CON", true, false},       {"con.txt", true, false},
      {"Nul", true, false},       {"COM1", true, false},
      {"lpt9.log", true, false},  {"AUX.TAR.Z", true, false},
      {"NAME.", true, false},     {"NAME ", true, false},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(is_plain_file_name(c.name, false), c.plain_on_posix) << printable_name(c.name);
    EXPECT_EQ(is_plain_file_name(c.name, true), c.plain_on_windows) << printable_name(c.name);
  }
}

TEST(PrintableName, ShowsEveryControlByteAsAnOctalEscape) {
  const std::pair<std::string, std::string> cases[] = {
      {"REPORT.TXT", "REPORT.TXT"},
      {"\x1b[2J", "\\033[2J"},
      {"A\rB\nC", "A\\015B\\012C"},
      {"\a", "\\007"},
      {std::string("A\0B", 3), "A\\000B"},
      {"\x7f", "\\177"},
      {"\x1f ~", "\\037 ~"},
      {"\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& [name, shown] : cases) {
    EXPECT_EQ(printable_name(name), shown);
  }
}

}  // namespace
