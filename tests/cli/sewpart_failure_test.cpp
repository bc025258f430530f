// The joining run's refusals one message at a time, on small sets made by hand (REPORT.TXT in
// parts of 1 KiB): damaged, foreign and misnumbered parts, a part that is missing, stored names
// and part 01's counts that cannot be used, an output file that is a part of the set, and
// output that cannot be created or written. Each case checks the message, the status, and what
// is left on disk. What a join guarantees whatever a set holds, tried on sets the splitter cut,
// is in join_safety_test.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

// Part 01 of 1024 bytes (1003 data bytes), as a splitter writes it at -filesize 1.
const std::string kPart01 = filled_part("Split:REPORT.TXT=2=0|", "one,");
const std::string kPart02 = "Sp:REPORT.TXT=02|two";

std::string would_overwrite(const std::string& output, const std::string& part) {
  return "Fatal error, output file " + output + " would overwrite the part " + part +
         "; name another output file with -filename.\n";
}

class SewpartFailure : public CliTest {
 protected:
  void write_two_parts() {
    write_file("REPORT01.spt", kPart01);
    write_file("REPORT02.spt", kPart02);
  }

  // Joins REPORT01.spt, then reports on it with -info, beside REPORT02.spt and a REPORT.TXT that
  // holds "older contents": both must print `message` alone, end with status 1 and leave every
  // file as it was.
  void expect_join_and_report_refused(const std::string& message) {
    for (const bool information : {false, true}) {
      SCOPED_TRACE(information ? "-info" : "joining");
      RunResult r = sewpart(with_info(information, {"REPORT01.spt"}));

      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, console(message));
      EXPECT_EQ(read_file("REPORT.TXT"), "older contents");
      EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT", "REPORT01.spt", "REPORT02.spt"}));
    }
  }
};

// Part 01 that fails its header check: nothing is created, and an existing output file is not
// touched.
struct FirstPartCase {
  const char* name;
  std::string bytes;
};

class SewpartBadFirstPart : public SewpartFailure,
                            public ::testing::WithParamInterface<FirstPartCase> {};

TEST_P(SewpartBadFirstPart, NoSplitHeaderAndOutputUntouched) {
  write_file("REPORT01.spt", GetParam().bytes);
  write_file("REPORT02.spt", kPart02);
  write_file("REPORT.TXT", "older contents");

  expect_join_and_report_refused("Fatal error, no split header in file REPORT01.spt\n");
}

const FirstPartCase kBadFirstParts[] = {
    {"EmptyFile", ""},
    {"ShorterThanTheTag", "Split"},
    {"EndsRightAfterTheTag", "Split:"},
    {"TagInLowerCase", "split:REPORT.TXT=2=0|one,"},
    {"TagNotAtTheStart", "xSplit:REPORT.TXT=2=0|one,"},
    {"ContinuationPartGivenFirst", kPart02},
    {"NoSeparatorAfterName", "Split:REPORT.TXT"},
    {"NoSeparatorAfterCount", "Split:REPORT.TXT=2"},
    {"NoBar", "Split:REPORT.TXT=2=0"},
    {"NoBarWithin300Bytes", "Split:REPORT.TXT=2=0" + std::string(400, 'a') + "|"},
    // "Split:" 6 bytes, the name 290, "=2=0|" 5: the bar is byte 301.
    {"BarAtByte301", "Split:" + std::string(290, 'N') + "=2=0|one,"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SewpartBadFirstPart, ::testing::ValuesIn(kBadFirstParts),
                         CaseName());
MOVES_NO_DATA("Cases/SewpartBadFirstPart.*");

// Part 02 that fails its header check: the join is refused before the output file is created
// or emptied, so an existing file of the output's name keeps its contents.
struct LaterPartCase {
  const char* name;
  std::string bytes;
  const char* message;
};

class SewpartBadLaterPart : public SewpartFailure,
                            public ::testing::WithParamInterface<LaterPartCase> {};

TEST_P(SewpartBadLaterPart, RefusedBeforeTheOutputIsTouched) {
  const LaterPartCase& c = GetParam();
  write_file("REPORT01.spt", kPart01);
  write_file("REPORT02.spt", c.bytes);
  write_file("REPORT.TXT", "older and longer contents");

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kUsingBuffer));
  EXPECT_EQ(r.err, console(c.message));
  EXPECT_EQ(read_file("REPORT.TXT"), "older and longer contents");
  EXPECT_EQ(read_file("REPORT02.spt"), c.bytes);
}

TEST_P(SewpartBadLaterPart, RefusedInTheReportAfterPart01Line) {
  const LaterPartCase& c = GetParam();
  write_file("REPORT01.spt", kPart01);
  write_file("REPORT02.spt", c.bytes);

  RunResult r = sewpart({"-info", "REPORT01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(info_report("REPORT.TXT", {{"REPORT01.spt", 1003}})));
  EXPECT_EQ(r.err, console(c.message));
  EXPECT_FALSE(exists("REPORT.TXT"));
}

const char kBadHeader[] = "Fatal error, bad header in file REPORT02.spt\n";
const char kNoMatch[] = "Fatal error, split file REPORT02.spt does not match.\n";
const char kIncorrectPart[] = "Fatal error, incorrect part.\n";

const LaterPartCase kBadLaterParts[] = {
    {"EmptyFile", "", kBadHeader},
    {"EndsRightAfterTheTag", "Sp:", kBadHeader},
    {"TagInUpperCase", "SP:REPORT.TXT=02|two", kBadHeader},
    {"FirstPartGivenAsPart02", kPart01, kBadHeader},
    {"NoSeparatorAfterName", "Sp:REPORT.TXT", kBadHeader},
    {"NoBar", "Sp:REPORT.TXT=02", kBadHeader},
    {"NoBarWithin300Bytes", "Sp:REPORT.TXT=02" + std::string(400, 'a') + "|", kBadHeader},
    // "Sp:REPORT.TXT=" 14 bytes and a number field of 286: the bar is byte 301.
    {"BarAtByte301", "Sp:REPORT.TXT=" + std::string(285, '0') + "2|two", kBadHeader},
    {"ForeignName", "Sp:LETTER.DOC=02|two", kNoMatch},
    {"NameDiffersInCase", "Sp:report.txt=02|two", kNoMatch},
    {"NameLonger", "Sp:REPORT.TXTX=02|two", kNoMatch},
    {"NameShorter", "Sp:REPORT.TX=02|two", kNoMatch},
    {"ForeignNameWithoutBar", "Sp:LETTER.DOC=02", kNoMatch},
    {"Part03InPlaceOfPart02", "Sp:REPORT.TXT=03|three", kIncorrectPart},
    {"NumberMinus2", "Sp:REPORT.TXT=-2|two", kIncorrectPart},
    {"NumberEmpty", "Sp:REPORT.TXT=|two", kIncorrectPart},
    {"NumberText", "Sp:REPORT.TXT=x2|two", kIncorrectPart},
};

INSTANTIATE_TEST_SUITE_P(Cases, SewpartBadLaterPart, ::testing::ValuesIn(kBadLaterParts),
                         CaseName());
MOVES_NO_DATA("Cases/SewpartBadLaterPart.*");

TEST_F(SewpartFailure, MissingPart02LeavesTheExistingOutputUntouched) {
  write_file("REPORT01.spt", kPart01);
  write_file("REPORT.TXT", std::string(1000, 'o'));

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kUsingBuffer));
  EXPECT_EQ(r.err, console("Fatal error opening REPORT02.spt for input.\n"));
  EXPECT_EQ(read_file("REPORT.TXT"), std::string(1000, 'o'));
}

TEST_F(SewpartFailure, MissingPartInAnotherDirectoryIsNamedWithIt) {
  make_directory("parts");
  write_file("parts/REPORT01.spt", kPart01);

  RunResult r = sewpart({"parts\\REPORT01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error opening parts\\REPORT02.spt for input.\n"));
  EXPECT_EQ(files(), std::vector<std::string>{"parts/"});
}

class SewpartMissingFirstPart : public SewpartFailure,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(SewpartMissingFirstPart, NothingIsCreated) {
  make_directory("DIR01.spt");
  for (const std::string first : {"NOSUCH01.spt", "DIR01.spt", "nodir/REPORT01.spt"}) {
    SCOPED_TRACE(first);
    RunResult r = sewpart(with_info(GetParam(), {first}));

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console("Fatal error opening " + first + " for input.\n"));
    EXPECT_EQ(files(), (std::vector<std::string>{"DIR01.spt/"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SewpartMissingFirstPart, ::testing::Bool(),
                         YesNoCaseName("Info", "Join"));
MOVES_NO_DATA("Modes/SewpartMissingFirstPart.*");

// A stored name that is not a plain file name in the current directory would write elsewhere:
// refused before anything is created, unless the user names the output file.
struct StoredNameCase {
  const char* name;
  const char* name_field;
};

class SewpartStoredName : public SewpartFailure,
                          public ::testing::WithParamInterface<StoredNameCase> {
 protected:
  void SetUp() override {
    SewpartFailure::SetUp();
    make_directory("sub");
    const std::string name = GetParam().name_field;
    write_file("REPORT01.spt", filled_part(first_part_header(name, "2"), "one,"));
    write_file("REPORT02.spt", later_part_header(name, "02") + "two");
  }
};

TEST_P(SewpartStoredName, RefusedWithoutFilename) {
  for (const bool empty_filename : {false, true}) {
    SCOPED_TRACE(empty_filename ? "empty -filename value" : "no -filename");
    std::vector<std::string> arguments = {"REPORT01.spt"};
    if (empty_filename) {
      arguments.insert(arguments.begin(), {"-filename", ""});
    }

    RunResult r = sewpart(arguments);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console(std::string("Fatal error, the name ") + GetParam().name_field +
                             " stored in REPORT01.spt is not a plain file name; name the output "
                             "file with -filename.\n"));
    EXPECT_EQ(files(), (std::vector<std::string>{"REPORT01.spt", "REPORT02.spt", "sub/"}));
    EXPECT_EQ(files("sub"), std::vector<std::string>{});
  }
}

TEST_P(SewpartStoredName, AcceptedWithFilename) {
  RunResult r = sewpart({"-filename", "OUT.TXT", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  const std::string data_01 = data_of(read_file("REPORT01.spt"));
  EXPECT_EQ(r.err, console(join_summary(data_01.size() + 3, "OUT.TXT")));
  EXPECT_EQ(read_file("OUT.TXT"), data_01 + "two");
  EXPECT_EQ(files("sub"), std::vector<std::string>{});
}

const StoredNameCase kStoredNames[] = {
    {"Slash", "sub/REPORT.TXT"},
    {"Backslash", "sub\\REPORT.TXT"},
    {"Colon", "C:REPORT.TXT"},
    {"Empty", ""},
    {"Dot", "."},
    {"DotDot", ".."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SewpartStoredName, ::testing::ValuesIn(kStoredNames), CaseName());

// Part 01's count field, as the join and its -info report judge it: a set holds 1 to 32767
// parts, the count is judged as written, before the 16-bit reduction (65536 is not zero parts,
// nor 65537 one), and zeros alone are the mark of a split that did not finish. Every refusal comes
// before the first line of a report and before the output is touched. Part 01 has the size a
// splitter gives it, so that the count field alone is at fault.
const std::string kBelowOne =
    " parts, but a set holds at least 1; its header is damaged and the set cannot be joined.\n";
const std::string kAboveTheLargestSet =
    " parts, more than the 32767 a set can hold; it cannot be joined.\n";
const std::string kUnfinished = " is from a split that did not finish; cut the file again.\n";

struct CountFieldCase {
  const char* name;
  std::string count_field;
  std::string message;  // what follows "Fatal error, REPORT01.spt"
};

const CountFieldCase kRefusedCountFields[] = {
    // Read as less than one part.
    {"MinusOne", "-1", " announces -1" + kBelowOne},
    {"MinusTwo", "-2", " announces -2" + kBelowOne},
    {"Empty", "", " announces 0" + kBelowOne},
    {"NoDigits", "x", " announces 0" + kBelowOne},
    {"Minus65537WouldWrapToMinus1", "-65537", " announces -65537" + kBelowOne},
    // More parts than a set holds.
    {"OneMoreThanTheLargestSet", "32768", " announces 32768" + kAboveTheLargestSet},
    {"Of65535WouldWrapToMinus1", "65535", " announces 65535" + kAboveTheLargestSet},
    {"Of65536WouldWrapTo0", "65536", " announces 65536" + kAboveTheLargestSet},
    {"Of65537WouldWrapTo1", "65537", " announces 65537" + kAboveTheLargestSet},
    {"Of100000", "100000", " announces 100000" + kAboveTheLargestSet},
    // Zeros alone, as many as the count has digits: a split that did not finish.
    {"OneZero", "0", kUnfinished},
    {"TwoZeros", "00", kUnfinished},
};

class Part01CountField : public SewpartFailure,
                         public ::testing::WithParamInterface<CountFieldCase> {};

TEST_P(Part01CountField, IsRefusedByTheJoinAndTheReportAlike) {
  const CountFieldCase& c = GetParam();
  write_file("REPORT01.spt", filled_part(first_part_header("REPORT.TXT", c.count_field), "one,"));
  write_file("REPORT02.spt", later_part_header("REPORT.TXT", "02") + "two");
  write_file("REPORT.TXT", "older contents");

  expect_join_and_report_refused("Fatal error, REPORT01.spt" + c.message);
}

INSTANTIATE_TEST_SUITE_P(Fields, Part01CountField, ::testing::ValuesIn(kRefusedCountFields),
                         CaseName());
MOVES_NO_DATA("Fields/Part01CountField.*");

// An output file that is a part of the set, by name or through a link: refused before the
// output is created, so the part is not emptied.
struct OutputIsPartCase {
  const char* name;
  const char* output;
  const char* link_to;  // the output is made a link to this part first; none: no link
  bool symbolic;
  const char* part_named;
};

class SewpartOutputIsPart : public SewpartFailure,
                            public ::testing::WithParamInterface<OutputIsPartCase> {};

TEST_P(SewpartOutputIsPart, RefusedAndThePartIsUntouched) {
  const OutputIsPartCase& c = GetParam();
  write_two_parts();
  if (c.link_to != nullptr) {
    const int made = c.symbolic ? symlink(c.link_to, path(c.output).c_str())
                                : link(path(c.link_to).c_str(), path(c.output).c_str());
    ASSERT_EQ(made, 0) << std::strerror(errno);
  }
  const std::vector<std::string> before = files();

  RunResult r = sewpart({"-filename", c.output, "REPORT01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kUsingBuffer));
  EXPECT_EQ(r.err, console(would_overwrite(c.output, c.part_named)));
  EXPECT_EQ(read_file("REPORT01.spt"), kPart01);
  EXPECT_EQ(read_file("REPORT02.spt"), kPart02);
  EXPECT_EQ(files(), before);
}

const OutputIsPartCase kOutputIsPart[] = {
    {"Part01", "REPORT01.spt", nullptr, false, "REPORT01.spt"},
    {"Part01AnotherSpelling", "./REPORT01.spt", nullptr, false, "REPORT01.spt"},
    {"Part02", "REPORT02.spt", nullptr, false, "REPORT02.spt"},
    {"SymlinkToPart01", "LINK.TXT", "REPORT01.spt", true, "REPORT01.spt"},
    {"SymlinkToPart02", "LINK.TXT", "REPORT02.spt", true, "REPORT02.spt"},
    {"HardLinkToPart02", "HARD.TXT", "REPORT02.spt", false, "REPORT02.spt"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SewpartOutputIsPart, ::testing::ValuesIn(kOutputIsPart),
                         CaseName());
MOVES_NO_DATA("Cases/SewpartOutputIsPart.*");

TEST_F(SewpartFailure, FirstPartUnderAnotherNameAsOutputIsRefused) {
  write_file("REPORTAB.spt", kPart01);
  write_file("REPORT02.spt", kPart02);

  RunResult r = sewpart({"-filename", "REPORTAB.spt", "REPORTAB.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console(would_overwrite("REPORTAB.spt", "REPORTAB.spt")));
  EXPECT_EQ(read_file("REPORTAB.spt"), kPart01);
}

TEST_F(SewpartFailure, InteractiveOutputThatHoldsAPartIsRefusedBeforeItIsOpened) {
  // Where an interactive run finds part 02 is known only after the question, but an existing
  // output file that begins with a header of this set is a part of it: refused before it is
  // opened for writing, before any question, so the part is not emptied.
  write_two_parts();
  RunOptions answer_return;
  answer_return.input = "\n";

  RunResult r = sewpart({"-i", "-filename", "REPORT02.spt", "REPORT01.spt"}, answer_return);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kUsingBuffer));
  EXPECT_EQ(r.err, console("Fatal error, output file REPORT02.spt holds a part of the set being "
                           "joined; name another output file with -filename.\n"));
  EXPECT_EQ(read_file("REPORT01.spt"), kPart01);
  EXPECT_EQ(read_file("REPORT02.spt"), kPart02);
}

TEST_F(SewpartFailure, OutputOnAFullDevice) {
  write_two_parts();

  RunResult r = sewpart({"-filename", "/dev/full", "REPORT01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("REPORT01.spt", 1003)));
  EXPECT_EQ(r.err, console("Fatal error while writing /dev/full\n"));
}

// A rebuilt file that could not be written in full never takes the output name, and no
// temporary file stays.
TEST_F(SewpartFailure, OutputFullInTheMiddleOfAPartLeavesNoFile) {
  // Parts 01 and 02 are 1024 bytes long each: part 02's shorter header leaves it 4 data bytes
  // more. The limit stops the output two bytes into part 02's data.
  write_file("REPORT01.spt", filled_part("Split:REPORT.TXT=3=0|", "one,"));
  write_file("REPORT02.spt", filled_part("Sp:REPORT.TXT=02|", "and two,"));
  write_file("REPORT03.spt", "Sp:REPORT.TXT=03|three");
  RunOptions two_bytes_into_part_02;
  two_bytes_into_part_02.file_size_limit = 1003 + 2;

  RunResult r = sewpart({"REPORT01.spt"}, two_bytes_into_part_02);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            console(kUsingBuffer + reading("REPORT01.spt", 1003) + reading("REPORT02.spt", 1007)));
  EXPECT_EQ(r.err, console("Fatal error while writing REPORT.TXT\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT01.spt", "REPORT02.spt", "REPORT03.spt"}));
}

// Standard output is written directly: it keeps exactly the bytes that reached it. (It is named
// by the file it is redirected to.)
TEST_F(SewpartFailure, StandardOutputFullInTheMiddleOfAPartKeepsWhatWasWritten) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "Wine's standard handle does not show the identity of the file it writes to";
  }
  // Parts 01 and 02 are 1024 bytes long each; the limit stops the output two bytes into part
  // 02's data.
  const std::string part_01 = filled_part("Split:REPORT.TXT=3=0|", "one,");
  write_file("REPORT01.spt", part_01);
  write_file("REPORT02.spt", filled_part("Sp:REPORT.TXT=02|", "and two,"));
  write_file("REPORT03.spt", "Sp:REPORT.TXT=03|three");
  RunOptions two_bytes_into_part_02;
  two_bytes_into_part_02.file_size_limit = 1003 + 2;
  two_bytes_into_part_02.output_file = "joined";

  RunResult r = sewpart({"-filename", "joined", "REPORT01.spt"}, two_bytes_into_part_02);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console(kUsingBuffer + reading("REPORT01.spt", 1003) +
                           reading("REPORT02.spt", 1007) + "Fatal error while writing joined\n"));
  EXPECT_EQ(read_file("joined"), data_of(part_01) + "an");
}

TEST_F(SewpartFailure, OutputFullInALargePartLeavesNoFile) {
  const std::string data = pattern_bytes(100000, 9);
  write_file("BIG01.spt", "Split:BIG.DAT=1=0|" + data);
  RunOptions limit;
  limit.file_size_limit = 40000;

  RunResult r = sewpart({"BIG01.spt"}, limit);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error while writing BIG.DAT\n"));
  EXPECT_EQ(files(), std::vector<std::string>{"BIG01.spt"});
}

class SewpartOutputNotCreated : public SewpartFailure,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(SewpartOutputNotCreated, OpenFailureNamesTheOutput) {
  write_two_parts();
  make_directory("REPORT.TXT");
  const std::string output = GetParam();
  std::vector<std::string> arguments = {"REPORT01.spt"};
  if (!output.empty()) {
    arguments.insert(arguments.begin(), {"-filename", output});
  }
  const std::string shown = output.empty() ? "REPORT.TXT" : output;

  RunResult r = sewpart(arguments);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kUsingBuffer));
  EXPECT_EQ(r.err, console("Fatal error opening " + shown + " for output.\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT/", "REPORT01.spt", "REPORT02.spt"}));
}

// The stored name is a directory; a -filename value in a directory that does not exist.
INSTANTIATE_TEST_SUITE_P(Outputs, SewpartOutputNotCreated, ::testing::Values("", "nodir/OUT.TXT"),
                         ReadableCaseName());
MOVES_NO_DATA("Outputs/SewpartOutputNotCreated.*");

}  // namespace
}  // namespace cli
