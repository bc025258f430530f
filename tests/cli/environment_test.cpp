// The environment a run starts in: closed standard descriptors, SIGPIPE and SIGXFSZ at their
// default actions, and files that are not regular files where a source, a part or an output is
// expected. Whatever the environment, a run either does its work or fails with its message;
// it never writes its messages into a data file, dies halfway without a word, or waits forever.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

// At the default part size of 12288 bytes this makes three parts with 12267, 12271 and 5462 data
// bytes; the summaries, progress lines and limits below depend on that cut, so a new size means
// working them all out again.
constexpr size_t kLetterSize = 30000;

// The splitter counts the headers too: 30000 + 21 + 17 + 17 = 30055. The joiner's summary counts
// only the 30000 bytes it rebuilds.
const std::string kSplitSummary = split_summary(30055, 3, "LETTER01.spt");
const std::string kJoinSummary = join_summary(30000, "LETTER.DOC");
const std::string kSplitProgress =
    split_head(12288) + writing("LETTER01.spt") + writing("LETTER02.spt") + writing("LETTER03.spt");
// The sizes shown are data bytes without the headers, so they add up to 30000.
const std::string kJoinProgress = kUsingBuffer + reading("LETTER01.spt", 12267) +
                                  reading("LETTER02.spt", 12271) + reading("LETTER03.spt", 5462);

class Environment : public CliTest {
 protected:
  // GTEST_SKIP returns from SetUp, so on a skip neither the base class's SetUp nor the test body
  // runs. A derived fixture that adds its own SetUp has to allow for letter_ being empty then.
  void SetUp() override {
    if (const std::string why = why_environment_cannot_be_set(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    CliTest::SetUp();
    letter_ = pattern_bytes(kLetterSize, 12);
  }

  void write_letter() { write_file("LETTER.DOC", letter_); }

  // Writes the set as a finished split leaves it. LETTER.DOC is not written, so in a join test
  // that file can only come from the joiner.
  void write_letter_set() {
    for (int number = 1; number <= 3; ++number) {
      write_file(part_name("LETTER", number), letter_part(letter_, number));
    }
  }

  void expect_letter_set() {
    for (int number = 1; number <= 3; ++number) {
      const std::string name = part_name("LETTER", number);
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of pattern bytes;
      // the part's name is enough to find it.
      EXPECT_TRUE(read_file(name) == letter_part(letter_, number)) << name << " must be complete";
    }
  }

  // Runs `program` as the options say, with SIGXFSZ at its default action under a file-size
  // limit (the program must ignore it itself) and killed after 30 seconds unless the options
  // give another time.
  RunResult start(const std::string& program, const std::vector<std::string>& arguments,
                  RunOptions options = {}) {
    // Set on the by-value copy, after the caller has filled it in, so no test can leave it out and
    // the caller's options stay unchanged.
    options.size_signal_at_default = true;
    // Zero means that the test gave no limit. The FIFO tests set 10 and keep it; the others get
    // 30, so a run that hangs ends as a failed test.
    if (options.time_limit_seconds == 0) {
      options.time_limit_seconds = 30;
    }
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command(command, dir_, options);
  }

  // ASSERT_EQ returns from this helper only: the calling test is marked as failed but goes on. The
  // name must be free, because mkfifo refuses one that exists.
  void make_fifo(const std::string& name) {
    ASSERT_EQ(mkfifo(path(name).c_str(), 0666), 0) << std::strerror(errno);
  }

  std::string letter_;
};

// --- Closed standard descriptors ------------------------------------------------------------

// A set of one part: the joiner opens it first, then the output, which would take descriptor 1.
TEST_F(Environment, JoinerWithInputAndOutputClosedKeepsItsLinesOutOfTheRebuiltFile) {
  // The count in the header is 1 and all 30000 bytes follow it, so the join is complete after this
  // single part.
  write_file("LETTER01.spt", "Split:LETTER.DOC=1=0|" + letter_);
  RunOptions options;
  options.close_input = true;
  options.close_output = true;

  const RunResult r = start(sewpart_program(), {"LETTER01.spt"}, options);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kJoinSummary);
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_) << "the rebuilt file holds only the data";
}

// open returns the lowest free descriptor, so with 0 closed the source could land there, and the
// prompt would then take the letter's own bytes for a path. The run must see the end of input
// instead.
TEST_F(Environment, SplitterWithInputClosedFindsNoAnswerInsteadOfReadingTheSource) {
  write_letter();
  RunOptions options;
  options.close_input = true;

  const RunResult r = start(cutpart_program(), {"-i", "LETTER.DOC"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, split_head(12288) + prompt("LETTER01.spt"));
  EXPECT_EQ(r.err,
            "Fatal error, input ended before a path was given for LETTER01.spt; answer each "
            "prompt, or run without -interactive.\n");
  // The run stops at the first prompt, before any part is created.
  EXPECT_EQ(files(), std::vector<std::string>{"LETTER.DOC"});
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

// A true flag means that the descriptor is closed when the program starts.
struct ClosedCase {
  const char* name;
  bool input, output, error;
};

class ClosedDescriptors : public Environment, public ::testing::WithParamInterface<ClosedCase> {
 protected:
  RunOptions closed() const {
    RunOptions options;
    options.close_input = GetParam().input;
    options.close_output = GetParam().output;
    options.close_error = GetParam().error;
    return options;
  }
};

// The join reads the parts that the split has just written under the same closed descriptors. A
// message that strayed into a part would show in the comparison of the set, and one in the output
// would show in the rebuilt file.
TEST_P(ClosedDescriptors, SplitAndJoinWriteExactlyTheirFiles) {
  write_letter();

  const RunResult split = start(cutpart_program(), {"LETTER.DOC"}, closed());
  EXPECT_EQ(split.status, 1);
  // A closed stream must come back empty, while one left open must still carry its full text; the
  // exit status is the same either way.
  EXPECT_EQ(split.out, GetParam().output ? "" : kSplitProgress);
  EXPECT_EQ(split.err, GetParam().error ? "" : kSplitSummary);
  expect_letter_set();

  // The source goes away first, so the LETTER.DOC read after the join has to be the rebuilt one.
  ASSERT_EQ(unlink(path("LETTER.DOC").c_str()), 0);
  const RunResult join = start(sewpart_program(), {"LETTER01.spt"}, closed());
  EXPECT_EQ(join.status, 0);
  EXPECT_EQ(join.out, GetParam().output ? "" : kJoinProgress);
  EXPECT_EQ(join.err, GetParam().error ? "" : kJoinSummary);
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
  // Checked a second time because the join, too, opens files with descriptors missing and must
  // leave its parts unchanged.
  expect_letter_set();
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedDescriptors,
                         ::testing::Values(ClosedCase{"Input", true, false, false},
                                           ClosedCase{"Output", false, true, false},
                                           ClosedCase{"Error", false, false, true},
                                           ClosedCase{"OutputAndError", false, true, true},
                                           ClosedCase{"AllThree", true, true, true}),
                         CaseName());

// --- SIGPIPE and SIGXFSZ at their defaults --------------------------------------------------

TEST_F(Environment, SplitterWhoseProgressCannotBeShownStillWritesEveryPart) {
  write_letter();
  RunOptions options;
  // Writing to a pipe that has no reader raises SIGPIPE, whose default action kills the process. A
  // program that ignores the signal gets the error EPIPE from the write and can go on.
  options.output_to_broken_pipe = true;

  const RunResult r = start(cutpart_program(), {"LETTER.DOC"}, options);

  // A signal of 0 means that the run ended by itself. This is checked apart from the status, which
  // would not say clearly that a signal had ended the run.
  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kSplitSummary);
  expect_letter_set();
}

// Progress lines are a side matter for the joiner as well: losing them changes neither the status
// 0 nor the rebuilt file.
TEST_F(Environment, JoinerWhoseProgressCannotBeShownStillRebuildsTheFile) {
  write_letter_set();
  RunOptions options;
  options.output_to_broken_pipe = true;

  const RunResult r = start(sewpart_program(), {"LETTER01.spt"}, options);

  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kJoinSummary);
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

// With -info the report is the whole result, so losing it has to fail the run, unlike the lost
// progress lines of a split or a join.
TEST_F(Environment, InfoReportThatCannotBeShownIsAFailure) {
  write_letter_set();
  RunOptions options;
  options.output_to_broken_pipe = true;

  const RunResult r = start(sewpart_program(), {"-info", "LETTER01.spt"}, options);

  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.status, 1);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(r.err.rfind("Fatal error", 0), 0u) << r.err;
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER01.spt", "LETTER02.spt", "LETTER03.spt"}));
}

TEST_F(Environment, SplitterOverAFileSizeLimitReportsTheWriteInsteadOfDying) {
  write_letter();
  RunOptions options;
  // Below the 12288 bytes of part 01, so the very first part hits the limit. Past it a write
  // raises SIGXFSZ, which kills by default; when the signal is ignored, the write fails with EFBIG
  // and can be reported.
  options.file_size_limit = 10000;

  const RunResult r = start(cutpart_program(), {"LETTER.DOC"}, options);

  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Fatal error while writing LETTER01.spt\n");
  // The bytes up to the limit stay on disk. The header is in its unfinished form, with zeros in
  // place of the count, because the split never got to its end.
  EXPECT_TRUE(read_file("LETTER01.spt") ==
              unfinished_part_01(letter_part(letter_, 1)).substr(0, 10000));
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER01.spt"}));
}

TEST_F(Environment, JoinerOverAFileSizeLimitReportsTheWriteInsteadOfDying) {
  write_letter_set();
  RunOptions options;
  // Above the size of each part and below the 30000 bytes of the output: parts 01 and 02 bring
  // 12267 + 12271 = 24538 data bytes, so the limit is met while the data of part 02 is written.
  options.file_size_limit = 20000;

  const RunResult r = start(sewpart_program(), {"LETTER01.spt"}, options);

  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Fatal error while writing LETTER.DOC\n");
  EXPECT_FALSE(exists("LETTER.DOC")) << "a rebuilt file that stopped took the output name";
}

// --- Files that are not regular files --------------------------------------------------------

// Each case puts a FIFO, with nobody at its other end, where the run expects a file; the run
// must refuse it at once with the open failure.
struct OddFileCase {
  const char* name;
  bool splitter;                       // else the joiner
  std::vector<std::string> arguments;  // the command line
  const char* odd;                     // the name of the FIFO
  bool part_set;                       // LETTER01.spt to LETTER03.spt are made first
  const char* message;                 // standard error
  std::vector<std::string> listing;    // the directory afterwards
};

class NotARegularFile : public Environment, public ::testing::WithParamInterface<OddFileCase> {};

TEST_P(NotARegularFile, IsRefusedAtOnceAsTheOpenFailure) {
  const OddFileCase& c = GetParam();
  write_letter();
  if (c.part_set) {
    // The set has to be written before the FIFO is made: writing to a FIFO that nobody reads would
    // block the test itself.
    write_letter_set();
  }
  make_fifo(c.odd);
  RunOptions options;
  // Opening a FIFO normally waits for the other end, so a program that does not guard against it
  // would hang. The short limit turns that into a quick failure.
  options.time_limit_seconds = 10;

  const RunResult r =
      start(c.splitter ? cutpart_program() : sewpart_program(), c.arguments, options);

  // Fatal, since the status, messages and files of a run that was stopped from outside prove
  // nothing.
  ASSERT_FALSE(r.timed_out) << "the run waited on the FIFO";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.message);
  EXPECT_EQ(files(), c.listing);
  // For the splitter cases this is a source left alone; for the joiner cases it is an older file
  // under the name stored in the parts, which a refused join must not replace.
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

// In byte order capitals come before small letters, so fifo stands last.
const std::vector<std::string> kSetAndFifo = {"LETTER.DOC", "LETTER01.spt", "LETTER02.spt",
                                              "LETTER03.spt", "fifo"};

// In FifoAtPartTwosName the parts are opened one after another, so LETTER01.spt is already there
// when the second open fails, and it stays in the listing. That case must keep part_set false, or
// the FIFO's name would be taken.
INSTANTIATE_TEST_SUITE_P(Cases, NotARegularFile,
                         ::testing::Values(OddFileCase{"FifoAsSource",
                                                       true,
                                                       {"fifo"},
                                                       "fifo",
                                                       false,
                                                       "Fatal error opening fifo for input.\n",
                                                       {"LETTER.DOC", "fifo"}},
                                           OddFileCase{
                                               "FifoAtPartTwosName",
                                               true,
                                               {"LETTER.DOC"},
                                               "LETTER02.spt",
                                               false,
                                               "Fatal error opening LETTER02.spt for output.\n",
                                               {"LETTER.DOC", "LETTER01.spt", "LETTER02.spt"}},
                                           OddFileCase{"FifoAsFirstPart",
                                                       false,
                                                       {"fifo"},
                                                       "fifo",
                                                       true,
                                                       "Fatal error opening fifo for input.\n",
                                                       kSetAndFifo},
                                           OddFileCase{"FifoAsFirstPartOfInfo",
                                                       false,
                                                       {"-info", "fifo"},
                                                       "fifo",
                                                       true,
                                                       "Fatal error opening fifo for input.\n",
                                                       kSetAndFifo},
                                           OddFileCase{"FifoAsOutputWithoutReader",
                                                       false,
                                                       {"-filename", "fifo", "LETTER01.spt"},
                                                       "fifo",
                                                       true,
                                                       "Fatal error opening fifo for output.\n",
                                                       kSetAndFifo}),
                         CaseName());

// A FIFO as a later part, with a writer holding it open (so that it would open even without
// O_NONBLOCK): a part is a regular file, so -info and a join refuse it as the open failure,
// without measuring it or waiting on it.
class FifoPartWithAWriter : public Environment, public ::testing::WithParamInterface<bool> {};

TEST_P(FifoPartWithAWriter, IsRefusedAsTheOpenFailure) {
  const bool information = GetParam();
  write_letter_set();
  // The regular part has to go first, or mkfifo would fail on the existing name.
  ASSERT_EQ(unlink(path("LETTER02.spt").c_str()), 0);
  make_fifo("LETTER02.spt");
  // On Linux, opening a FIFO with O_RDWR does not wait for a peer, and the descriptor then counts
  // as both reader and writer. It has to stay open until the run has ended, or the program would
  // meet a FIFO without a writer, which is another case.
  const int writer = open(path("LETTER02.spt").c_str(), O_RDWR);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  RunOptions options;
  options.time_limit_seconds = 10;
  const RunResult r = start(sewpart_program(), with_info(information, {"LETTER01.spt"}), options);
  close(writer);

  ASSERT_FALSE(r.timed_out) << "the run waited on the FIFO";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Fatal error opening LETTER02.spt for input.\n");
  EXPECT_EQ(r.out.find("-18"), std::string::npos) << r.out;
  // No LETTER.DOC may appear: the join is refused without leaving an output file, and the FIFO
  // itself stays in place.
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER01.spt", "LETTER02.spt", "LETTER03.spt"}));
}

INSTANTIATE_TEST_SUITE_P(JoinAndInfo, FifoPartWithAWriter, ::testing::Bool(),
                         YesNoCaseName("Info", "Join"));
// The pattern is made of the instantiation name and the fixture name above, so renaming either one
// means changing it here too.
MOVES_NO_DATA("JoinAndInfo/FifoPartWithAWriter.*");

}  // namespace
}  // namespace cli
