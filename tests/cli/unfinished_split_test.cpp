// Only a set that one split wrote whole joins. A split that asks no questions writes zeros in
// part 01's count field until every part is complete; a split that fails puts the zeros back;
// the joiner refuses such a part 01, and a part 01 that is not the size a splitter writes.
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

const std::string kUnfinished =
    "Fatal error, LETTER01.spt is from a split that did not finish; cut the file again.\n";

class UnfinishedSplit : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    letter_ = pattern_bytes(30000, 23);
    write_file("LETTER.DOC", letter_);
  }

  // Joins the set as it stands, and looks at it with -info: both must refuse it as unfinished,
  // create nothing and change nothing.
  void expect_refused_as_unfinished() {
    const std::vector<std::string> before = files();
    for (const bool information : {false, true}) {
      SCOPED_TRACE(information ? "-info" : "joining");
      RunResult r = sewpart(with_info(information, {"-filename", "OUT.DOC", "LETTER01.spt"}));

      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, console(kUnfinished));
      EXPECT_EQ(files(), before);
    }
  }

  std::string letter_;
};

// A split that stops at the last part leaves parts 01 and 02 complete and a short part 03: the
// set must not join, whatever stopped it.
TEST_F(UnfinishedSplit, SplitStoppedByAFullDiskAtTheLastPartLeavesASetThatIsRefused) {
  ASSERT_EQ(symlink("/dev/full", path("LETTER03.spt").c_str()), 0);

  RunResult split = cutpart({"LETTER.DOC"});

  ASSERT_EQ(split.status, 1);
  ASSERT_EQ(split.err, console("Fatal error while writing LETTER03.spt\n"));
  ASSERT_EQ(unlink(path("LETTER03.spt").c_str()), 0);
  write_file("LETTER03.spt", letter_part(letter_, 3).substr(0, 1000));
  expect_refused_as_unfinished();
}

TEST_F(UnfinishedSplit, SplitStoppedByAFileSizeLimitInPartOneLeavesItRefused) {
  RunOptions options;
  options.file_size_limit = 12000;

  RunResult split = cutpart({"LETTER.DOC"}, options);

  ASSERT_EQ(split.status, 1);
  EXPECT_EQ(read_file("LETTER01.spt").substr(0, 21), "Split:LETTER.DOC=0=0|");
  expect_refused_as_unfinished();
}

// An interactive split writes part 01 with its count, since its disk may be gone by the end; a
// split stopped at a question puts the zeros back. Here a newer LETTER.DOC is cut again over an
// older set, and the input ends at part 03's question: parts 01 and 02 are new, part 03 is the
// old one, and the join would rebuild neither version.
TEST_F(UnfinishedSplit, InteractiveSplitStoppedAtAQuestionBesideAnOlderSetIsRefused) {
  ASSERT_EQ(cutpart({"LETTER.DOC"}).status, 1);
  const std::string newer = pattern_bytes(30000, 24);
  write_file("LETTER.DOC", newer);
  RunOptions two_answers;
  two_answers.input = "\n\n";

  RunResult split = cutpart({"-interactive", "LETTER.DOC"}, two_answers);

  ASSERT_EQ(split.status, 1);
  EXPECT_TRUE(read_file("LETTER02.spt") == letter_part(newer, 2)) << "part 02 is the new one";
  EXPECT_TRUE(read_file("LETTER03.spt") == letter_part(letter_, 3)) << "part 03 is the old one";
  EXPECT_TRUE(read_file("LETTER01.spt") == unfinished_part_01(letter_part(newer, 1)));
  expect_refused_as_unfinished();
}

// The count is written only once every part is complete: a whole set joins, in both kinds of
// split.
TEST_F(UnfinishedSplit, FinishedSplitsWriteTheCountAndJoin) {
  for (const bool interactive : {false, true}) {
    SCOPED_TRACE(interactive ? "interactive split" : "split");
    RunOptions answers;
    answers.input = "\n\n\n";
    std::vector<std::string> arguments = {"LETTER.DOC"};
    if (interactive) {
      arguments.insert(arguments.begin(), "-interactive");
    }

    RunResult split = cutpart(arguments, answers);

    ASSERT_EQ(split.status, 1);
    ASSERT_EQ(split.err, console(split_summary(30055, 3, "LETTER01.spt")));
    EXPECT_TRUE(read_file("LETTER01.spt") == letter_part(letter_, 1));
    RunResult join = sewpart({"-filename", "OUT.DOC", "LETTER01.spt"});
    EXPECT_EQ(join.status, 0) << join.err;
    EXPECT_TRUE(read_file("OUT.DOC") == letter_) << "the rebuilt file differs";
  }
}

// Part 01 of a set of two or more parts is exactly the part size, a whole number of K: one cut
// short or grown is refused, naming it, before any report or output, in every kind of run.
struct Part01Damage {
  const char* name;
  int parts;       // in the set: LETTER.DOC of 20000 or 30000 bytes
  size_t size;     // of part 01 after the damage (12288 when sound)
  bool filled_up;  // grown with bytes after its data, else cut short
};

class Part01Size : public CliTest, public ::testing::WithParamInterface<Part01Damage> {};

TEST_P(Part01Size, IsRefusedNamingPart01) {
  const Part01Damage& c = GetParam();
  const std::string letter = pattern_bytes(c.parts == 2 ? 20000 : 30000, 29);
  write_file("LETTER.DOC", letter);
  ASSERT_EQ(cutpart({"LETTER.DOC"}).status, 1);
  std::string part_01 = read_file("LETTER01.spt");
  part_01.resize(c.size, 'x');
  write_file("LETTER01.spt", part_01);
  write_file("LETTER.DOC", "older contents");
  const std::vector<std::string> before = files();
  const std::string message = "Fatal error, part LETTER01.spt is " + std::to_string(c.size) +
                              " bytes long, but part 01 of a set of " + std::to_string(c.parts) +
                              " parts is a whole number of K, from 1024 to 33553408 bytes; copy "
                              "that part again from the set.\n";

  const std::vector<std::vector<std::string>> runs = {
      {"LETTER01.spt"}, {"-info", "LETTER01.spt"}, {"-interactive", "LETTER01.spt"}};
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments.front());
    RunOptions answers;
    answers.input = "\n\n";

    RunResult r = sewpart(arguments, answers);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console(message));
    EXPECT_EQ(read_file("LETTER.DOC"), "older contents");
    EXPECT_EQ(files(), before);
  }
}

const Part01Damage kPart01Damages[] = {
    {"TwoPartsOneByteShort", 2, 12287, false},   {"TwoPartsHalfGone", 2, 6000, false},
    {"TwoPartsOneByteLonger", 2, 12289, true},   {"TwoPartsCutRightAfterItsHeader", 2, 21, false},
    {"ThreePartsOneByteShort", 3, 12287, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Part01Size, ::testing::ValuesIn(kPart01Damages), CaseName());
MOVES_NO_DATA("Cases/Part01Size.*");

// A set of one part has no part size to hold to: its part 01 is as long as the source needs.
TEST_F(UnfinishedSplit, OnePartSetOfAnySizeJoins) {
  write_file("LETTER01.spt", "Split:LETTER.DOC=1=0|" + letter_.substr(0, 1000));

  RunResult r = sewpart({"-filename", "OUT.DOC", "LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("OUT.DOC") == letter_.substr(0, 1000));
}

// An interactive join asks for each part and checks its size when it comes: a middle part that
// holds one byte of data, found where the user pointed (Return keeps the directory), is refused
// as it comes, since no recovery file is known that could rebuild it; written to a file or
// directly (standard output) alike.
TEST_F(UnfinishedSplit, InteractiveJoinRefusesAMiddlePartOfTheWrongSize) {
  ASSERT_EQ(cutpart({"LETTER.DOC"}).status, 1);
  write_file("LETTER02.spt", read_file("LETTER02.spt").substr(0, 18));
  RunOptions answers;
  answers.input = "\n\n";

  RunResult r = sewpart({"-interactive", "-filename", "OUT.DOC", "LETTER01.spt"}, answers);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error, part LETTER02.spt is 18 bytes long where it should be "
                           "12288 bytes, the size of part 01; copy that part again from the "
                           "set.\n"));
  EXPECT_FALSE(exists("OUT.DOC") && read_file("OUT.DOC").size() > 12267)
      << "no data after part 01 may reach the output";

  if (testing_windows_build()) {
    return;  // no /dev/stdout
  }
  RunResult direct = sewpart({"-interactive", "-filename", "/dev/stdout", "LETTER01.spt"}, answers);

  EXPECT_EQ(direct.status, 1);
  EXPECT_EQ(direct.err.substr(direct.err.find("Fatal error")),
            console("Fatal error, part LETTER02.spt is 18 bytes long where it should be "
                    "12288 bytes, the size of part 01; copy that part again from the set.\n"));
  EXPECT_EQ(direct.out.size(), 12267u) << "no data after part 01 may reach the output";
}

}  // namespace
}  // namespace cli
