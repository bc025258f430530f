// Odd answers at the -interactive prompt: an answer holding a NUL or another control byte is
// refused like one holding a blank, and asked for again; a read of the answers interrupted by a
// signal is done again, and one that fails is reported as a read failure, not as the end of
// the input.
#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"

namespace cli {
namespace {

constexpr size_t kLetterSize = 30000;

const std::string kSplitStart = split_head(12288) + prompt("LETTER01.spt");

// The splitter's standard output from part 01's question on, when each part's question is
// answered with Return.
const std::string kSplitDialogue = writing("LETTER01.spt") + prompt("LETTER02.spt") +
                                   writing("LETTER02.spt") + prompt("LETTER03.spt") +
                                   writing("LETTER03.spt");

// The splitter's standard output when part 01's question gets one refused answer and then
// Return, and parts 02 and 03 get Return.
std::string split_dialogue_after_one_refusal() {
  return kSplitStart + "Invalid path name.\n" + prompt("LETTER01.spt") + kSplitDialogue;
}

class InteractiveAnswers : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    letter_ = pattern_bytes(kLetterSize, 8);
  }

  void expect_letter_set() {
    for (int number = 1; number <= 3; ++number) {
      const std::string name = part_name("LETTER", number);
      EXPECT_TRUE(read_file(name) == letter_part(letter_, number)) << name << " must be complete";
    }
  }

  std::string letter_;
};

struct OddAnswerCase {
  const char* name;
  std::string answer;  // without its line end
};

class OddAnswer : public InteractiveAnswers, public ::testing::WithParamInterface<OddAnswerCase> {};

TEST_P(OddAnswer, IsRefusedAndTheSplitterAsksAgain) {
  write_file("LETTER.DOC", letter_);
  RunOptions options;
  options.input = GetParam().answer + "\n\n\n\n";

  RunResult r = cutpart({"-interactive", "LETTER.DOC"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_dialogue_after_one_refusal()));
  EXPECT_EQ(r.err, console(split_summary(30055, 3, "LETTER01.spt")));
  expect_letter_set();
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER01.spt", "LETTER02.spt",
                                               "LETTER03.spt"}));
}

TEST_P(OddAnswer, IsRefusedAndTheJoinerAsksAgain) {
  for (int number = 1; number <= 3; ++number) {
    write_file(part_name("LETTER", number), letter_part(letter_, number));
  }
  RunOptions options;
  options.input = GetParam().answer + "\n\n\n";

  RunResult r = sewpart({"-interactive", "LETTER01.spt"}, options);

  EXPECT_EQ(r.status, 0);
  const std::string question = prompt("LETTER02.spt");
  EXPECT_NE(r.out.find(console(question + "Invalid path name.\n" + question)), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, console(join_summary(30000, "LETTER.DOC")));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

INSTANTIATE_TEST_SUITE_P(Answers, OddAnswer,
                         ::testing::Values(OddAnswerCase{"NulAfterAName", std::string("x\0", 2)},
                                           OddAnswerCase{"NulAlone", std::string(1, '\0')},
                                           OddAnswerCase{"EscapeSequence", "\x1b[2J"},
                                           OddAnswerCase{"Tab", "A:\t"},
                                           OddAnswerCase{"Delete", "out\x7f"},
                                           OddAnswerCase{"CarriageReturnInside", "a\rb"}),
                         CaseName());

// Faults in reading the answers, injected with strace into the reads of the answers file.
class AnswerReadFault : public InteractiveAnswers {
 protected:
  void SetUp() override {
    FIND_STRACE_OR_SKIP(strace_);
    InteractiveAnswers::SetUp();
    write_file("LETTER.DOC", letter_);
    write_file("answers", "\n\n\n");
  }

  RunResult split_with_fault(const std::string& fault) {
    RunOptions options = traced_run_options();
    options.input_file = path("answers");
    return run_command(with_faults_on_file(strace_, path("answers"), {fault},
                                           {cutpart_program(), "-i", "LETTER.DOC"}),
                       dir_, options);
  }

  std::string strace_;
};

TEST_F(AnswerReadFault, InterruptedReadIsDoneAgain) {
  const RunResult r = split_with_fault("read:error=EINTR:when=1");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kSplitStart + kSplitDialogue);
  EXPECT_EQ(r.err, split_summary(30055, 3, "LETTER01.spt"));
  expect_letter_set();
}

TEST_F(AnswerReadFault, FailedReadIsReportedAsARead) {
  const RunResult r = split_with_fault("read:error=EIO:when=1");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kSplitStart);
  EXPECT_EQ(r.err, "Fatal error while reading standard input\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "answers"}));
}

}  // namespace
}  // namespace cli
