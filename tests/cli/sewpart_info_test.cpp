// The joiner's information report: what -info prints for a part set, line for line, and that it
// creates, opens for writing and changes nothing.
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

// The report's lines on the worked example's set.
const std::vector<InfoLine> kWorkedExampleParts = {
    {"REPORT01.spt", 1454059}, {"REPORT02.spt", 1454063}, {"REPORT03.spt", 91878}};

// Runs the joiner with -info on small part sets and compares its standard output, status and
// directory contents with what is expected. Two tests get their set by running the real splitter
// through the fixture's helper; the others write parts by hand, so that each header and data
// length is known. Expected text is built from the output name, one path and data size per part,
// and a closing total.
class SewpartInfo : public CliTest {
 protected:
  // Cuts a 3,000,000-byte REPORT.TXT at 1420 K into three parts and removes the source, so that
  // anything the joiner wrote would show.
  std::string cut_worked_example() {
    // At 1420 K a part is 1454080 bytes. Part 01's header takes 21, leaving 1454059 for data; part
    // 02's takes 17, leaving 1454063; part 03 holds the remaining 91878.
    const std::string source = pattern_bytes(3000000, 3);
    write_file("REPORT.TXT", source);
    RunResult cut = cutpart({"-filesize", "1420", "REPORT.TXT"});
    // A cut that made its parts is expected to end with status 1, unlike the joiner, whose success
    // is 0.
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_EQ(std::remove(path("REPORT.TXT").c_str()), 0);
    return source;
  }
};

TEST_F(SewpartInfo, WorkedExampleReportLineForLine) {
  cut_worked_example();
  const std::vector<std::string> parts = {"REPORT01.spt", "REPORT02.spt", "REPORT03.spt"};
  // Stops the test here if the cut gave other files, since the report's sizes would then mean
  // nothing.
  ASSERT_EQ(files(), parts);

  RunResult r = sewpart({"-info", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            console(info_report("REPORT.TXT", kWorkedExampleParts) + info_total(3000000, 3)));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), parts);
}

TEST_F(SewpartInfo, FilenameValueIsTheReportedOutputAndNothingIsCreated) {
  cut_worked_example();

  RunResult r = sewpart({"-inf", "-filename", "NEW.TXT", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(info_report("NEW.TXT", kWorkedExampleParts) + info_total(3000000, 3)));
  EXPECT_FALSE(exists("NEW.TXT"));
  EXPECT_FALSE(exists("REPORT.TXT"));
}

TEST_F(SewpartInfo, ExistingOutputFileIsLeftAlone) {
  write_file("REPORT01.spt", "Split:REPORT.TXT=1=0|new data");
  write_file("REPORT.TXT", "older contents that must survive");

  RunResult r = sewpart({"-info", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file("REPORT.TXT"), "older contents that must survive");
}

TEST_F(SewpartInfo, EmptyFilenameValueFallsBackToTheStoredName) {
  write_file("REPORT01.spt", "Split:REPORT.TXT=1=0|abc");

  RunResult r = sewpart({"-filename", "", "-info", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(info_report("REPORT.TXT", {{"REPORT01.spt", 3}}) + info_total(3, 1)));
}

TEST_F(SewpartInfo, PartsInAnotherDirectoryAreNamedWithIt) {
  make_directory("parts");
  write_file("parts/REPORT01.spt", filled_part("Split:REPORT.TXT=2=0|", "abcd"));
  write_file("parts/REPORT02.spt", "Sp:REPORT.TXT=02|ef");

  RunResult r = sewpart({"-info", "parts/REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  // Part 02 is looked for in the directory of the path given, while the output name stays as
  // stored, without a directory.
  EXPECT_EQ(r.out, console(info_report("REPORT.TXT",
                                       {{"parts/REPORT01.spt", 1003}, {"parts/REPORT02.spt", 2}}) +
                           info_total(1005, 2)));
  EXPECT_EQ(files(), (std::vector<std::string>{"parts/"}));
}

TEST_F(SewpartInfo, CountTwoOnASetOfThreeReportsTwoParts) {
  write_file("REPORT01.spt", filled_part("Split:REPORT.TXT=2=0|", "aaaa"));
  write_file("REPORT02.spt", "Sp:REPORT.TXT=02|bbb");
  // Part 01's count of 2 ends the report, so these two bytes stay out of the total: 1003 + 3 =
  // 1006.
  write_file("REPORT03.spt", "Sp:REPORT.TXT=03|cc");

  RunResult r = sewpart({"-info", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            console(info_report("REPORT.TXT", {{"REPORT01.spt", 1003}, {"REPORT02.spt", 3}}) +
                    info_total(1006, 2)));
}

TEST_F(SewpartInfo, FailureAtALaterPartKeepsTheLinesAlreadyPrinted) {
  // Parts 01 and 02 are 1024 bytes long each, as a splitter writes them.
  write_file("REPORT01.spt", filled_part("Split:REPORT.TXT=3=0|", "aaaa"));
  write_file("REPORT02.spt", filled_part("Sp:REPORT.TXT=02|", "bbbbbbbb"));

  RunResult r = sewpart({"-info", "REPORT01.spt"});

  EXPECT_EQ(r.status, 1);
  // Part 03 is absent, so the two part lines stand without a total, and the error goes to standard
  // error.
  EXPECT_EQ(r.out,
            console(info_report("REPORT.TXT", {{"REPORT01.spt", 1003}, {"REPORT02.spt", 1007}})));
  EXPECT_EQ(r.err, console("Fatal error opening REPORT03.spt for input.\n"));
  EXPECT_FALSE(exists("REPORT.TXT"));
}

}  // namespace
}  // namespace cli
