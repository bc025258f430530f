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

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console("Using file size of 1454080 bytes.\n"
                           "Using buffer size of 32768 bytes.\n"
                           "Writing data to REPORT01.spt\n"
                           "Writing data to REPORT02.spt\n"
                           "Writing data to REPORT03.spt\n"));
  EXPECT_EQ(r.err, console("3000055 bytes written to 3 files.\n"
                           "Use : sewpart REPORT01.spt \n"
                           "to restore file.\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT", "REPORT01.spt", "REPORT02.spt",
                                               "REPORT03.spt"}));
  EXPECT_EQ(read_file("REPORT01.spt"), "Split:REPORT.TXT=3=0|" + source.substr(0, 1454059));
  EXPECT_EQ(read_file("REPORT02.spt"), "Sp:REPORT.TXT=02|" + source.substr(1454059, 1454063));
  EXPECT_EQ(read_file("REPORT03.spt"), "Sp:REPORT.TXT=03|" + source.substr(2908122));
  EXPECT_EQ(read_file("REPORT.TXT"), source) << "the source must stay as it was";
}

TEST_F(CutpartWorkedExample, LetterAtDefaultPartSize) {
  const std::string source = pattern_bytes(30000, 7);
  write_file("LETTER.DOC", source);

  RunResult r = cutpart({"LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console("Using file size of 12288 bytes.\n"
                           "Using buffer size of 32768 bytes.\n"
                           "Writing data to LETTER01.spt\n"
                           "Writing data to LETTER02.spt\n"
                           "Writing data to LETTER03.spt\n"));
  EXPECT_EQ(r.err, console("30055 bytes written to 3 files.\n"
                           "Use : sewpart LETTER01.spt \n"
                           "to restore file.\n"));
  EXPECT_EQ(read_file("LETTER01.spt"), "Split:LETTER.DOC=3=0|" + source.substr(0, 12267));
  EXPECT_EQ(read_file("LETTER02.spt"), "Sp:LETTER.DOC=02|" + source.substr(12267, 12271));
  EXPECT_EQ(read_file("LETTER03.spt"), "Sp:LETTER.DOC=03|" + source.substr(24538));
  EXPECT_EQ(read_file("LETTER03.spt").size(), 5479u);
}

}  // namespace
}  // namespace cli
