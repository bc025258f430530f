#include "format/stored_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PlainCase {
  std::string name;
  bool plain_on_posix;
  bool plain_on_windows;
};

template <size_t N>
void expect_plainness(const PlainCase (&cases)[N]) {
  for (const PlainCase& c : cases) {
    EXPECT_EQ(is_plain_file_name(c.name, false), c.plain_on_posix) << printable_name(c.name);
    EXPECT_EQ(is_plain_file_name(c.name, true), c.plain_on_windows) << printable_name(c.name);
  }
}

TEST(PlainFileName, RefusesNamesThatLeaveTheDirectoryOrHoldControlBytes) {
  const PlainCase cases[] = {
      {"REPORT.TXT", true, true}, {"r\xC3\xA9sum\xC3\xA9.txt", true, true},  // UTF-8 is printable
      {"CONFIG.SYS", true, true}, {"CONSOLE", true, true},
      {"COM10", true, true},      {"LPT0", true, false},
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
  expect_plainness(cases);
}

TEST(PlainFileName, RefusesC1ControlsAndKeepsValidUtf8) {
  const PlainCase cases[] = {
      // U+0080, U+0085 (next line) and U+009B (control sequence introducer) as UTF-8.
      {"A\xC2\x80.TXT", false, false},
      {"A\xC2\x85", false, false},
      {"\xC2\x9B"
       "2J",
       false, false},
      // The same controls as single bytes outside a UTF-8 character.
      {"A\x80.TXT", false, false},
      {"A\x9B"
       "2J",
       false, false},
      {"A\x9F", false, false},
      // A byte 0x80 to 0x9F inside a valid UTF-8 character is no control: U+00A0 and U+00FF
      // start with 0xC2 and 0xC3, the euro sign is E2 82 AC, U+4E2D is E4 B8 AD.
      {"\xC2\xA0"
       "A",
       true, true},
      {"\xC3\xBF"
       "A",
       true, true},
      {"\xE2\x82\xAC.TXT", true, true},
      {"\xE4\xB8\xAD\xE6\x96\x87.TXT", true, true},
      {"\xC3\xBC"
       "ber.txt",
       true, true},
      // Bytes 0xA0 to 0xFF outside UTF-8 (Latin-1 text) are no controls.
      {"caf\xE9.txt", true, true},
      {"\xA9"
       "2024",
       true, true},
      // A lead byte whose character is cut off, or overlong, leaves a control byte alone.
      {"A\xC2", true, true},
      {"\xC0\x80", false, false},
      {"\xE0\x80\x80", false, false},
  };
  expect_plainness(cases);
}

// Bidirectional controls reorder what a terminal shows after them: "invoice<U+202E>fdp.exe"
// shows as "invoiceexe.pdf". Their neighbours are letters and marks like any other.
TEST(PlainFileName, RefusesBidirectionalControls) {
  const PlainCase cases[] = {
      {"invoice\xE2\x80\xAE"
       "fdp.exe",
       false, false},                   // U+202E
      {"a\xE2\x80\xAA", false, false},  // U+202A
      {"a\xE2\x80\xAD", false, false},  // U+202D
      {"a\xE2\x81\xA6", false, false},  // U+2066
      {"a\xE2\x81\xA9", false, false},  // U+2069
      {"a\xE2\x80\x8E", false, false},  // U+200E
      {"a\xE2\x80\x8F", false, false},  // U+200F
      {"a\xD8\x9C", false, false},      // U+061C
      {"a\xE2\x80\x8D", true, true},    // U+200D, a joiner
      {"a\xE2\x80\xA9", true, true},    // U+2029, below U+202A
      {"a\xE2\x80\xAF", true, true},    // U+202F, above U+202E
      {"a\xE2\x81\xA5", true, true},    // U+2065, below U+2066
      {"a\xE2\x81\xAA", true, true},    // U+206A, above U+2069
      {"a\xD8\x9B", true, true},        // U+061B, an Arabic semicolon
  };
  expect_plainness(cases);
  EXPECT_EQ(printable_name("invoice\xE2\x80\xAE"
                           "fdp.exe"),
            "invoice\\342\\200\\256fdp.exe");
}

TEST(PlainFileName, RefusesEveryWindowsDeviceNameOnlyUnderWindowsRules) {
  const PlainCase cases[] = {
      {"COM0", true, false},
      {"lpt0.txt", true, false},
      {"COM\xC2\xB9", true, false},  // superscript one, two, three as UTF-8
      {"LPT\xC2\xB2.TXT", true, false},
      {"com\xC2\xB3", true, false},
      {"COM\xB9", true, false},  // and as single bytes of Windows-1252
      {"LPT\xB2", true, false},
      {"lpt\xB3.log", true, false},
      {"CONIN$", true, false},
      {"conout$.txt", true, false},
      {"NUL .TXT", true, false},  // blanks before the extension
      {"Con   .log", true, false},
      {"COM1 .TXT", true, false},
      // Near misses are ordinary names.
      {"COM\xC2\xB4", true, true},
      {"COM\xB4", true, true},
      {"COM\xC2\xB9"
       "0",
       true, true},
      {"CONIN", true, true},
      {"CONOUT$$", true, true},
      {" NUL.TXT", true, true},
      {"NUL_.TXT", true, true},
      {"LPT", true, true},
  };
  expect_plainness(cases);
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
      // C1 controls: every byte of a UTF-8 one, and single bytes outside UTF-8.
      {"A\xC2\x9B"
       "2J",
       "A\\302\\2332J"},
      {"\xC2\x85", "\\302\\205"},
      {"A\x9B"
       "2J",
       "A\\2332J"},
      {"\x80\x9F", "\\200\\237"},
      // Valid UTF-8, Latin-1 text and bytes 0x80 to 0x9F inside a character stay as they are.
      {"\xE2\x82\xAC \xE4\xB8\xAD", "\xE2\x82\xAC \xE4\xB8\xAD"},
      {"caf\xE9", "caf\xE9"},
      {"\xC2\xA0", "\xC2\xA0"},
  };
  for (const auto& [name, shown] : cases) {
    EXPECT_EQ(printable_name(name), shown);
  }
}

}  // namespace
