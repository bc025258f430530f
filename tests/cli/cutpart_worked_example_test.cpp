// The splitter on the examples a user reads about: a 3,000,000-byte report cut at 1420 K, and
// a 30000-byte letter at the default part size.
#include "cli_harness.h"

namespace cli {
namespace {

class CutpartWorkedExample : public CliTest {};

TEST_F(CutpartWorkedExample, ReportCutAt1420KMakesThreeParts) {
  const std::string source = pattern_bytes(3000000);
  write_file("REPORT.TXT", source);

  RunResult r = cutpart({"-filesize", "1420", "REPORT.TXT"});

  // Status 1 goes with a completed split here: all three parts and the summary are checked below
  // it.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(1454080) + writing("REPORT01.spt") + writing("REPORT02.spt") +
                           writing("REPORT03.spt")));
  // 3000055 is the size of the set, headers included: 3000000 data bytes plus 21 for the header of
  // part 01 and 17 each for parts 02 and 03.
  EXPECT_EQ(r.err, console(split_summary(3000055, 3, "REPORT01.spt")));
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT", "REPORT01.spt", "REPORT02.spt",
                                               "REPORT03.spt"}));
  EXPECT_EQ(read_file("REPORT01.spt"), "Split:REPORT.TXT=3=0|" + source.substr(0, 1454059));
  // A part's size includes its header, so 1454080 bytes leave 1454059 for data in part 01 and
  // 1454063 in part 02; part 03 starts at their sum, 2908122.
  EXPECT_EQ(read_file("REPORT02.spt"), "Sp:REPORT.TXT=02|" + source.substr(1454059, 1454063));
  EXPECT_EQ(read_file("REPORT03.spt"), "Sp:REPORT.TXT=03|" + source.substr(2908122));
  EXPECT_EQ(read_file("REPORT.TXT"), source) << "the source must stay as it was";
}

TEST_F(CutpartWorkedExample, LetterAtDefaultPartSize) {
  const std::string source = pattern_bytes(30000, 7);
  write_file("LETTER.DOC", source);

  RunResult r = cutpart({"LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288) + writing("LETTER01.spt") + writing("LETTER02.spt") +
                           writing("LETTER03.spt")));
  EXPECT_EQ(r.err, console(split_summary(30055, 3, "LETTER01.spt")));
  EXPECT_EQ(read_file("LETTER01.spt"), letter_part(source, 1));
  EXPECT_EQ(read_file("LETTER02.spt"), letter_part(source, 2));
  EXPECT_EQ(read_file("LETTER03.spt"), letter_part(source, 3));
  // The first two parts carry 12267 and 12271 data bytes, which leaves 5462 for the last one, plus
  // its 17-byte header.
  EXPECT_EQ(read_file("LETTER03.spt").size(), 5479u);
}

}  // namespace
}  // namespace cli
