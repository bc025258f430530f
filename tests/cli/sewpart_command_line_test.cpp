// The joiner's command line: which argument selects which option, the usage screen and its
// messages, and that a refused command line opens and creates nothing.
#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

std::string usage_screen() {
  return console("\n\nUsage : " + shown_program_name(sewpart_program()) +
                 " [options] <filename>\n\n"
                 "Options (can be abbreviated) :\n"
                 "    -filename     [new filename]\n"
                 "    -interactive\n"
                 "    -info\n"
                 "    -repair\n");
}

// Part 01 of the set below: 1024 bytes, 1003 of them data; and what the set rebuilds.
const std::string kFirstPart = filled_part("Split:REPORT.TXT=2=0|", "first ");
const std::string kJoined = data_of(kFirstPart) + "second";

// The information report on the set below.
std::string two_part_report() {
  return console(info_report("REPORT.TXT", {{"REPORT01.spt", 1003}, {"REPORT02.spt", 6}}) +
                 info_total(1009, 2));
}

// A valid set of two parts stored as REPORT.TXT: a command line that is refused must leave it
// alone and must not create REPORT.TXT or any other file beside it.
class SewpartCommandLine : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    write_file("REPORT01.spt", kFirstPart);
    write_file("REPORT02.spt", "Sp:REPORT.TXT=02|second");
  }
};

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;  // printed before the usage screen
};

class SewpartRefusedCommandLine : public SewpartCommandLine,
                                  public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SewpartRefusedCommandLine, PrintsUsageAndCreatesNothing) {
  const RefusedCase& c = GetParam();
  const std::vector<std::string> before = files();

  RunResult r = sewpart(c.arguments);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, console(c.message) + usage_screen());
  EXPECT_EQ(files(), before);
  EXPECT_EQ(read_file("REPORT01.spt"), kFirstPart);
}

const RefusedCase kRefusedCases[] = {
    {"NoArguments", {}, ""},
    {"InfoOnly", {"-info"}, "Source filename required\n\n"},
    {"InteractiveOnly", {"-in"}, "Source filename required\n\n"},
    {"FilenameValueIsNeverThePath", {"-filename", "OUT.DAT"}, "Source filename required\n\n"},
    {"EmptyLastArgument", {"-i", ""}, "Source filename required\n\n"},
    {"PathBeforeAnOption", {"REPORT01.spt", "-info"}, ""},
    {"UpperCaseInfoIsAPathNotLast", {"-INFO", "REPORT01.spt"}, ""},
    {"LongerThanInfoIsAPathNotLast", {"-infos", "REPORT01.spt"}, ""},
    {"LongerThanFilenameIsAPathNotLast", {"-filenames", "OUT.DAT", "REPORT01.spt"}, ""},
    {"LoneDashIsAPathNotLast", {"-", "REPORT01.spt"}, ""},
    {"FilenameLast", {"-filename"}, "Filename required\n\n"},
    {"FilenameLastAfterInfo", {"-info", "-filename"}, "Filename required\n\n"},
    {"FirstErrorInArgumentOrderWins", {"A", "B", "-filename"}, ""},
    // --help asks only when it stands alone; elsewhere it is a path.
    {"HelpBeforeThePath", {"--help", "REPORT01.spt"}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, SewpartRefusedCommandLine, ::testing::ValuesIn(kRefusedCases),
                         CaseName());
MOVES_NO_DATA("Cases/SewpartRefusedCommandLine.*");

// Every spelling that selects -interactive: on a two-part set with Return as the answer, the
// joiner asks for part 02 only and joins the set.
class SewpartInteractiveSpelling : public SewpartCommandLine,
                                   public ::testing::WithParamInterface<const char*> {};

TEST_P(SewpartInteractiveSpelling, AsksBeforePart02AndJoins) {
  RunOptions answer_return;
  answer_return.input = "\n";

  RunResult r = sewpart({GetParam(), "REPORT01.spt"}, answer_return);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("REPORT01.spt", 1003) + prompt("REPORT02.spt") +
                           reading("REPORT02.spt", 6)));
  EXPECT_EQ(r.err, console(join_summary(1009, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), kJoined);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SewpartInteractiveSpelling,
                         ::testing::Values("-i", "-in", "-int", "-interactive"),
                         ReadableCaseName());

// -inf is the shortest spelling of -info: the set is reported and nothing is written.
class SewpartInfoSpelling : public SewpartCommandLine,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(SewpartInfoSpelling, ReportsTheSetAndCreatesNothing) {
  const std::vector<std::string> before = files();

  RunResult r = sewpart({GetParam(), "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, two_part_report());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SewpartInfoSpelling, ::testing::Values("-inf", "-info"),
                         ReadableCaseName());
MOVES_NO_DATA("Spellings/SewpartInfoSpelling.*");

TEST_F(SewpartCommandLine, OnePartSetJoinedInteractivelyAsksNothing) {
  write_file("SINGLE01.spt", "Split:SINGLE.DAT=1=0|alone");

  // Standard input is empty: a question would end the run for want of an answer.
  RunResult r = sewpart({"-i", "SINGLE01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("SINGLE01.spt", 5)));
  EXPECT_EQ(r.err, console(join_summary(5, "SINGLE.DAT")));
  EXPECT_EQ(read_file("SINGLE.DAT"), "alone");
}

TEST_F(SewpartCommandLine, InteractiveAndInfoTogetherAskInTheReport) {
  RunOptions answer_return;
  answer_return.input = "\n";

  RunResult r = sewpart({"-i", "-inf", "REPORT01.spt"}, answer_return);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            console(info_report("REPORT.TXT", {{"REPORT01.spt", 1003}}) + prompt("REPORT02.spt") +
                    info_line("REPORT02.spt", 6) + info_total(1009, 2)));
  EXPECT_FALSE(exists("REPORT.TXT"));
}

TEST_F(SewpartCommandLine, LastFilenameGiven) {
  RunResult r = sewpart({"-f", "A.DAT", "-f", "B.DAT", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, console(join_summary(1009, "B.DAT")));
  EXPECT_EQ(read_file("B.DAT"), kJoined);
  EXPECT_EQ(files(), (std::vector<std::string>{"B.DAT", "REPORT01.spt", "REPORT02.spt"}));
}

TEST_F(SewpartCommandLine, ValueOfFilenameIsNotReadAsAnOption) {
  RunResult r = sewpart({"-filename", "-info", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            console(kUsingBuffer + reading("REPORT01.spt", 1003) + reading("REPORT02.spt", 6)));
  EXPECT_EQ(r.err, console(join_summary(1009, "-info")));
  EXPECT_EQ(read_file("-info"), kJoined);
  EXPECT_FALSE(exists("REPORT.TXT"));
}

TEST_F(SewpartCommandLine, RepeatedInfoIsOneInfo) {
  RunResult r = sewpart({"-info", "-inf", "-info", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, two_part_report());
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(exists("REPORT.TXT"));
}

// --help, -h and -? alone show the usage screen on standard output, --version alone the version
// line, and the run ends with status 0 without opening a part.
struct HelpCase {
  const char* name;
  const char* argument;
  bool version;
};

class SewpartHelpRequest : public SewpartCommandLine,
                           public ::testing::WithParamInterface<HelpCase> {};

TEST_P(SewpartHelpRequest, AnswersOnStandardOutputWithStatusZero) {
  const HelpCase& c = GetParam();
  const std::vector<std::string> before = files();

  RunResult r = sewpart({c.argument});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, c.version ? console("sewpart " PARTSET_VERSION "\n") : usage_screen());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(Requests, SewpartHelpRequest,
                         ::testing::Values(HelpCase{"Help", "--help", false},
                                           HelpCase{"ShortH", "-h", false},
                                           HelpCase{"QuestionMark", "-?", false},
                                           HelpCase{"Version", "--version", true}),
                         CaseName());
MOVES_NO_DATA("Requests/SewpartHelpRequest.*");

// Among other arguments --version is the first part's path, as it always was.
TEST_F(SewpartCommandLine, VersionAfterAnOptionIsThePathOfTheFirstPart) {
  RunResult r = sewpart({"-info", "--version"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, console("Fatal error opening --version for input.\n"));
  EXPECT_FALSE(exists("REPORT.TXT"));
}

}  // namespace
}  // namespace cli
