// The splitter's command line: which arguments are options, which is the file name, the usage
// screen with the message before it, and the part size that -filesize gives.
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

// The usage screen, naming the program by the path it was started with.
std::string usage_screen() {
  return "\n\n"
         "Usage : " +
         shown_program_name(cutpart_program()) +
         " [options] <filename>\n\n"
         "Options (can be abbreviated) :\n"
         "    -filesize     [filesize in K]          default = 1420\n"
         "    -path         [new path]\n"
         "    -interactive\n"
         "    -checksum\n"
         "    -recovery     [number of recovery files, 1 to 99]\n";
}

// A source that would be split if the command line were wrongly accepted.
constexpr size_t kSplittableSize = 20000;

struct RefusedCommandLine {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;  // printed before the usage screen
};

class CutpartRefusedCommandLine : public CliTest,
                                  public ::testing::WithParamInterface<RefusedCommandLine> {};

TEST_P(CutpartRefusedCommandLine, PrintsMessageAndUsageAndTouchesNothing) {
  const RefusedCommandLine& c = GetParam();
  write_file("REPORT.TXT", pattern_bytes(kSplittableSize));

  RunResult r = cutpart(c.arguments);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, console(c.message + usage_screen()));
  EXPECT_EQ(files(), std::vector<std::string>{"REPORT.TXT"});
}

const char kSourceRequired[] = "Source filename required\n\n";
const char kFileSizeRequired[] = "File size required\n\n";
const char kPathRequired[] = "Path required\n\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartRefusedCommandLine,
    ::testing::Values(
        RefusedCommandLine{"NoArguments", {}, ""},
        RefusedCommandLine{"OnlyAnOption", {"-i"}, kSourceRequired},
        RefusedCommandLine{
            "OnlyOptionsWithValues", {"-f", "12", "-p", "out", "-in"}, kSourceRequired},
        RefusedCommandLine{"InteractiveSpelledOut", {"-interactive"}, kSourceRequired},
        RefusedCommandLine{"OnlyChecksum", {"-c"}, kSourceRequired},
        RefusedCommandLine{"NameBeforeChecksum", {"REPORT.TXT", "-checksum"}, ""},
        RefusedCommandLine{"NameNotLast", {"REPORT.TXT", "-i"}, ""},
        RefusedCommandLine{"NameBeforeFileSizeAndValue", {"REPORT.TXT", "-filesize", "1"}, ""},
        RefusedCommandLine{"NameBeforeLoneFileSize", {"REPORT.TXT", "-filesize"}, ""},
        RefusedCommandLine{"TwoNames", {"REPORT.TXT", "REPORT.TXT"}, ""},
        RefusedCommandLine{"NumberTakenAsFileSize", {"-f", "100"}, kSourceRequired},
        RefusedCommandLine{"NameTakenAsFileSize", {"-f", "REPORT.TXT"}, kSourceRequired},
        RefusedCommandLine{"OptionTakenAsFileSize", {"-filesize", "-i"}, kSourceRequired},
        RefusedCommandLine{"NameTakenAsPath", {"-path", "REPORT.TXT"}, kSourceRequired},
        RefusedCommandLine{"FileSizeLast", {"-filesize"}, kFileSizeRequired},
        RefusedCommandLine{"AbbreviatedFileSizeLast", {"-i", "-fi"}, kFileSizeRequired},
        RefusedCommandLine{"PathLast", {"-path"}, kPathRequired},
        RefusedCommandLine{"AbbreviatedPathLast", {"-f", "12", "-pa"}, kPathRequired},
        RefusedCommandLine{"EmptyLastArgument", {""}, kSourceRequired},
        RefusedCommandLine{"EmptyLastArgumentAfterOptions", {"-f", "1", ""}, kSourceRequired},
        RefusedCommandLine{"EmptyArgumentBeforeName", {"", "REPORT.TXT"}, ""},
        // --help and --version ask only when they stand alone; elsewhere each is a file name.
        RefusedCommandLine{"HelpBeforeAName", {"--help", "REPORT.TXT"}, ""},
        RefusedCommandLine{"VersionAfterAName", {"REPORT.TXT", "--version"}, ""}),
    CaseName());
MOVES_NO_DATA("Cases/CutpartRefusedCommandLine.*");

// Arguments that look like options but select none are taken as the file name: the run opens
// them as the source. A tiny source needs no split, which shows that it was opened and read.
class CutpartArgumentTakenAsFileName : public CliTest,
                                       public ::testing::WithParamInterface<const char*> {};

TEST_P(CutpartArgumentTakenAsFileName, IsOpenedAsTheSource) {
  const std::string name = GetParam();
  write_file(name, "tiny");

  RunResult r = cutpart({name});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(file_size_line(12288)));
  EXPECT_EQ(r.err, console("No need to split file.\n"));
  EXPECT_EQ(files(), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Names, CutpartArgumentTakenAsFileName,
                         ::testing::Values("-", "-x", "-pathx", "-filesizes", "-interactives", "-P",
                                           "-F", "-FILESIZE", "-checksums", "-C", "--", "-help",
                                           "--HELP", "--hel", "-H", "-v", "--Version"),
                         ReadableCaseName());
MOVES_NO_DATA("Names/CutpartArgumentTakenAsFileName.*");

// A missing file whose name looks like an option is still reported as a missing source.
class CutpartCommandLine : public CliTest {};

TEST_F(CutpartCommandLine, MissingFileNamedLikeAnOptionIsReportedAsSource) {
  RunResult r = cutpart({"-f", "1", "-pathx"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, console("Fatal error opening -pathx for input.\n"));
  EXPECT_EQ(files(), std::vector<std::string>{});
}

// Every leading part of "-path" with at least two characters selects it: the parts go to the
// directory given, and the progress lines show it with the '\' that the option adds.
class CutpartPathAbbreviation : public CliTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(CutpartPathAbbreviation, WritesThePartsIntoTheDirectory) {
  const std::string source = pattern_bytes(12289, 3);
  write_file("LETTER.DOC", source);
  make_directory("out");

  RunResult r = cutpart({GetParam(), "out", "LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288) + writing("out\\LETTER01.spt") +
                           writing("out\\LETTER02.spt")));
  EXPECT_EQ(r.err, console(split_summary(12327, 2, "LETTER01.spt")));
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "out/"}));
  EXPECT_EQ(files("out"), (std::vector<std::string>{"LETTER01.spt", "LETTER02.spt"}));
  EXPECT_EQ(read_file("out/LETTER01.spt"), "Split:LETTER.DOC=2=0|" + source.substr(0, 12267));
  EXPECT_EQ(read_file("out/LETTER02.spt"), "Sp:LETTER.DOC=02|" + source.substr(12267));
}

INSTANTIATE_TEST_SUITE_P(Spellings, CutpartPathAbbreviation,
                         ::testing::Values("-p", "-pa", "-pat", "-path"), ReadableCaseName());

// "-path -interactive": the option that looks like -interactive is the directory, so the flag
// stays off (no prompt, though standard input is empty) and the parts go to "-interactive/".
TEST_F(CutpartCommandLine, PathValueThatLooksLikeAnOptionIsTheDirectory) {
  const std::string source = pattern_bytes(12289, 4);
  write_file("REPORT.TXT", source);
  make_directory("-interactive");

  RunResult r = cutpart({"-path", "-interactive", "REPORT.TXT"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288) + writing("-interactive\\REPORT01.spt") +
                           writing("-interactive\\REPORT02.spt")));
  EXPECT_EQ(r.err, console(split_summary(12327, 2, "REPORT01.spt")));
  EXPECT_EQ(files("-interactive"), (std::vector<std::string>{"REPORT01.spt", "REPORT02.spt"}));
  EXPECT_EQ(read_file("-interactive/REPORT01.spt"),
            "Split:REPORT.TXT=2=0|" + source.substr(0, 12267));
  EXPECT_EQ(read_file("-interactive/REPORT02.spt"), "Sp:REPORT.TXT=02|" + source.substr(12267));
}

// The part size that the options give, seen on an empty source: the run prints it and finds
// no need to split.
struct PartSizeCase {
  const char* name;
  std::vector<std::string> options;
  long part_size;
  std::string note;  // what the run says of a value that its 16-bit reading changed
};

class CutpartPartSizeOption : public CliTest, public ::testing::WithParamInterface<PartSizeCase> {};

TEST_P(CutpartPartSizeOption, PrintsThePartSizeInBytes) {
  const PartSizeCase& c = GetParam();
  write_file("EMPTY.DAT", "");
  std::vector<std::string> arguments = c.options;
  arguments.push_back("EMPTY.DAT");

  RunResult r = cutpart(arguments);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(file_size_line(c.part_size)));
  EXPECT_EQ(r.err, console(c.note + "No need to split file.\n"));
  EXPECT_EQ(files(), std::vector<std::string>{"EMPTY.DAT"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartPartSizeOption,
    ::testing::Values(
        PartSizeCase{"Default", {}, 12288, ""},
        PartSizeCase{"Value1420", {"-filesize", "1420"}, 1454080, ""},
        PartSizeCase{
            "Value70000KeepsLow16Bits", {"-f", "70000"}, 4571136, file_size_note("70000", 4464)},
        PartSizeCase{"Value97656KeepsLow16Bits",
                     {"-f", "97656"},
                     32120 * 1024,
                     file_size_note("97656", 32120)},
        PartSizeCase{"Largest", {"-fi", "32767"}, 33553408, ""},
        PartSizeCase{"DigitsBeforeText", {"-file", "12K"}, 12288, ""},
        PartSizeCase{"DecimalPointEndsTheNumber", {"-files", "1.5"}, 1024, ""},
        PartSizeCase{"PlusSign", {"-filesi", "+3"}, 3072, ""},
        PartSizeCase{"LeadingBlankAndTab", {"-filesiz", " \t7"}, 7168, ""},
        PartSizeCase{"SecondOptionCounts", {"-f", "1", "-filesize", "2"}, 2048, ""},
        PartSizeCase{"SecondOptionCountsWhenSmaller", {"-f", "2", "-f", "1"}, 1024, ""},
        PartSizeCase{"Zero", {"-f", "0"}, 0, ""},
        PartSizeCase{"TextWithoutDigits", {"-f", "abc"}, 0, ""},
        PartSizeCase{"Value65536WrapsToZero", {"-f", "65536"}, 0, file_size_note("65536", 0)},
        PartSizeCase{"OnlyTheLastValueIsNoted", {"-f", "70000", "-f", "2"}, 2048, ""},
        PartSizeCase{"OptionTakenAsValue", {"-f", "-path", "-i"}, 0, ""}),
    CaseName());
MOVES_NO_DATA("Cases/CutpartPartSizeOption.*");

// --help, -h and -? alone show the usage screen on standard output, --version alone the version
// line, and the run ends with status 0 without opening a file.
struct HelpCase {
  const char* name;
  const char* argument;
  bool version;
};

class CutpartHelpRequest : public CliTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(CutpartHelpRequest, AnswersOnStandardOutputWithStatusZero) {
  const HelpCase& c = GetParam();
  write_file(c.argument, pattern_bytes(kSplittableSize));

  RunResult r = cutpart({c.argument});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(c.version ? "cutpart " PARTSET_VERSION "\n" : usage_screen()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), std::vector<std::string>{c.argument}) << "a file of that name stays unsplit";
}

INSTANTIATE_TEST_SUITE_P(Requests, CutpartHelpRequest,
                         ::testing::Values(HelpCase{"Help", "--help", false},
                                           HelpCase{"ShortH", "-h", false},
                                           HelpCase{"QuestionMark", "-?", false},
                                           HelpCase{"Version", "--version", true}),
                         CaseName());
MOVES_NO_DATA("Requests/CutpartHelpRequest.*");

TEST_F(CutpartCommandLine, FileNamedHelpIsSplitWhenGivenWithItsDirectory) {
  const std::string source = pattern_bytes(12289, 5);
  write_file("--help", source);

  RunResult r = cutpart({"./--help"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288) + writing("--help01") + writing("--help02")));
  EXPECT_EQ(read_file("--help01"), "Split:--help=2=0|" + source.substr(0, 12271));
  EXPECT_EQ(read_file("--help02"), "Sp:--help=02|" + source.substr(12271));
}

}  // namespace
}  // namespace cli
