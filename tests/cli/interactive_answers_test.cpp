// Odd answers at the -interactive prompt: an answer holding a NUL or another control byte is
// refused like one holding a blank, and asked for again; a read of the answers interrupted by a
// signal is done again, and one that fails is reported as a read failure, not as the end of
// the input.
#include <ostream>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "spawn.h"

namespace cli {
namespace {

constexpr size_t kLetterSize = 30000;

const char kSplitStart[] =
    "Using file size of 12288 bytes.\nUsing buffer size of 32768 bytes.\n"
    "Enter path for LETTER01.spt (Return for current directory) :\n";

// The splitter's standard output when part 01's question gets one refused answer and then
// Return, and parts 02 and 03 get Return.
std::string split_dialogue_after_one_refusal() {
  return std::string(kSplitStart) +
         "Invalid path name.\n"
         "Enter path for LETTER01.spt (Return for current directory) :\n"
         "Writing data to LETTER01.spt\n"
         "Enter path for LETTER02.spt (Return for current directory) :\n"
         "Writing data to LETTER02.spt\n"
         "Enter path for LETTER03.spt (Return for current directory) :\n"
         "Writing data to LETTER03.spt\n";
}

class InteractiveAnswers : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    letter_ = pattern_bytes(kLetterSize, 8);
  }

  void expect_letter_set() {
    for (int number = 1; number <= 3; ++number) {
      const std::string name = "LETTER0" + std::to_string(number) + ".spt";
      EXPECT_TRUE(read_file(name) == letter_part(letter_, number)) << name << " must be complete";
    }
  }

  std::string letter_;
};

struct OddAnswerCase {
  const char* name;
  std::string answer;  // without its line end
};

void PrintTo(const OddAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class OddAnswer : public InteractiveAnswers, public ::testing::WithParamInterface<OddAnswerCase> {};

TEST_P(OddAnswer, IsRefusedAndTheSplitterAsksAgain) {
  write_file("LETTER.DOC", letter_);
  RunOptions options;
  options.input = GetParam().answer + "\n\n\n\n";

  RunResult r = cutpart({"-interactive", "LETTER.DOC"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_dialogue_after_one_refusal()));
  EXPECT_EQ(r.err,
            console("30055 bytes written to 3 files.\nUse : sewpart LETTER01.spt \nto restore "
                    "file.\n"));
  expect_letter_set();
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER01.spt", "LETTER02.spt",
                                               "LETTER03.spt"}));
}

TEST_P(OddAnswer, IsRefusedAndTheJoinerAsksAgain) {
  for (int number = 1; number <= 3; ++number) {
    write_file("LETTER0" + std::to_string(number) + ".spt", letter_part(letter_, number));
  }
  RunOptions options;
  options.input = GetParam().answer + "\n\n\n";

  RunResult r = sewpart({"-interactive", "LETTER01.spt"}, options);

  EXPECT_EQ(r.status, 0);
  const std::string question = "Enter path for LETTER02.spt (Return for current directory) :\n";
  EXPECT_NE(r.out.find(console(question + "Invalid path name.\n" + question)), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, console("30000 bytes written to file LETTER.DOC\n"));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

INSTANTIATE_TEST_SUITE_P(Answers, OddAnswer,
                         ::testing::Values(OddAnswerCase{"NulAfterAName", std::string("x\0", 2)},
                                           OddAnswerCase{"NulAlone", std::string(1, '\0')},
                                           OddAnswerCase{"EscapeSequence", "\x1b[2J"},
                                           OddAnswerCase{"Tab", "A:\t"},
                                           OddAnswerCase{"Delete", "out\x7f"},
                                           OddAnswerCase{"CarriageReturnInside", "a\rb"}),
                         [](const ::testing::TestParamInfo<OddAnswerCase>& info) {
                           return info.param.name;
                         });

// Faults in reading the answers, injected with strace into the reads of the answers file.
class AnswerReadFault : public InteractiveAnswers {
 protected:
  void SetUp() override {
    strace_ = strace_program(why_);
    if (strace_.empty()) {
      GTEST_SKIP() << why_;
    }
    InteractiveAnswers::SetUp();
    write_file("LETTER.DOC", letter_);
    write_file("answers", "\n\n\n");
  }

  SpawnResult split_with_fault(const std::string& fault) {
    SpawnOptions options;
    options.cwd = dir_;
    options.input_file = path("answers");
    options.environment = traced_environment();
    return spawn(with_faults_on_file(strace_, path("answers"), {fault},
                                     {cutpart_program(), "-i", "LETTER.DOC"}),
                 options);
  }

  std::string strace_;
  std::string why_;
};

TEST_F(AnswerReadFault, InterruptedReadIsDoneAgain) {
  const SpawnResult r = split_with_fault("read:error=EINTR:when=1");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kSplitStart) +
                       "Writing data to LETTER01.spt\n"
                       "Enter path for LETTER02.spt (Return for current directory) :\n"
                       "Writing data to LETTER02.spt\n"
                       "Enter path for LETTER03.spt (Return for current directory) :\n"
                       "Writing data to LETTER03.spt\n");
  EXPECT_EQ(r.err,
            "30055 bytes written to 3 files.\nUse : sewpart LETTER01.spt \nto restore file.\n");
  expect_letter_set();
}

TEST_F(AnswerReadFault, FailedReadIsReportedAsARead) {
  const SpawnResult r = split_with_fault("read:error=EIO:when=1");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kSplitStart);
  EXPECT_EQ(r.err, "Fatal error while reading standard input\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "answers"}));
}

}  // namespace
}  // namespace cli
