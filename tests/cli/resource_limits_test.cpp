// Runs at the edges of what the host gives a process: no room for the answer to --help or
// --version, no more open files, no more memory. Each ends with its own "Fatal error" line and
// status 1, never with a message that blames a sound file, a status 0, or an abort.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"

namespace cli {
namespace {

constexpr size_t kLetterSize = 30000;

class ResourceLimits : public CliTest {
 protected:
  void SetUp() override {
    if (const std::string why = why_environment_cannot_be_set(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    CliTest::SetUp();
    letter_ = pattern_bytes(kLetterSize, 23);
    write_file("LETTER.DOC", letter_);
  }

  std::string letter_;
};

// --- Answers that standard output does not take ----------------------------------------------

struct HelpCase {
  const char* name;
  bool splitter;  // else the joiner
  const char* argument;
  const char* message;
};

class UnshownHelp : public ResourceLimits, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(UnshownHelp, EndsWithStatusOneAndSaysSo) {
  const HelpCase& c = GetParam();
  for (const bool broken_pipe : {false, true}) {
    RunOptions options;
    if (broken_pipe) {
      options.output_to_broken_pipe = true;
    } else {
      options.output_file = "/dev/full";
    }
    const RunResult r =
        c.splitter ? cutpart({c.argument}, options) : sewpart({c.argument}, options);

    EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, 1) << (broken_pipe ? "broken pipe" : "/dev/full");
    EXPECT_EQ(r.err, c.message);
  }
}

const char kUsageNotShown[] =
    "Fatal error while writing standard output; the usage screen could not be shown in full.\n";
const char kVersionNotShown[] =
    "Fatal error while writing standard output; the version could not be shown.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnshownHelp,
    ::testing::Values(HelpCase{"SplitterHelp", true, "--help", kUsageNotShown},
                      HelpCase{"SplitterShortHelp", true, "-?", kUsageNotShown},
                      HelpCase{"SplitterVersion", true, "--version", kVersionNotShown},
                      HelpCase{"JoinerHelp", false, "--help", kUsageNotShown},
                      HelpCase{"JoinerShortHelp", false, "-h", kUsageNotShown},
                      HelpCase{"JoinerVersion", false, "--version", kVersionNotShown}),
    CaseName());

// --- No more open files ------------------------------------------------------------------------

std::string out_of_open_files(const std::string& path) {
  return "Fatal error, the program ran out of open files when it opened " + path +
         "; the file is not at fault: raise the limit on open files (ulimit -n) and run again.\n";
}

RunOptions with_open_files(int limit) {
  RunOptions options;
  options.open_files_limit = limit;
  return options;
}

TEST_F(ResourceLimits, SplitterOutOfOpenFilesForPartOneSaysSoAndWritesNothing) {
  const RunResult r = cutpart({"LETTER.DOC"}, with_open_files(4));

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, split_head(12288));
  EXPECT_EQ(r.err, out_of_open_files("LETTER01.spt"));
  EXPECT_EQ(files(), std::vector<std::string>{"LETTER.DOC"});
}

// A join closes each part after its check and opens it again for its copy: a set of 20 parts
// joins, and is reported, under a limit of 5 open files (the three standard streams, the output
// and one part). Under 4, the part opened again finds no descriptor, and the message says that
// the part is not at fault.
TEST_F(ResourceLimits, JoinerHoldsOnePartOpenAtATime) {
  const std::string data = pattern_bytes(20000, 24);
  write_file("D.BIN", data);
  ASSERT_EQ(cutpart({"-f", "1", "D.BIN"}).status, 1);
  ASSERT_TRUE(exists("D20.spt") && !exists("D21.spt"));

  const RunResult r = sewpart({"-filename", "OUT", "D01.spt"}, with_open_files(5));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("OUT") == data);

  const RunResult info = sewpart({"-info", "D01.spt"}, with_open_files(4));
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "");

  const RunResult starved = sewpart({"-filename", "OUT2", "D01.spt"}, with_open_files(4));
  EXPECT_EQ(starved.status, 1);
  EXPECT_EQ(starved.err, out_of_open_files("D01.spt"));
}

// --- No more memory ----------------------------------------------------------------------------

const char kOutOfMemory[] =
    "Fatal error, the program ran out of memory; free some memory (or raise the limit on it) and "
    "run again.\n";

// Runs a program under limits of address space rising in steps of 8 KiB, from one at which it
// cannot even be loaded to the first at which it finishes as it does without a limit. At every
// step between, it must end with the out-of-memory message and status 1: never a signal (an
// abort), never another message. A limit too small for the loader ends with status 127 before
// the program runs.
class OutOfMemory : public ResourceLimits {
 protected:
  // The number of steps that ended with the out-of-memory message.
  int sweep(bool splitter, const std::vector<std::string>& arguments, const RunResult& finished) {
    constexpr int64_t kStep = 8 << 10;
    int reported = 0;
    for (int64_t limit = 1 << 20; limit <= (64 << 20); limit += kStep) {
      RunOptions options;
      options.memory_limit = limit;
      const RunResult r = splitter ? cutpart(arguments, options) : sewpart(arguments, options);
      const std::string at = "at a limit of " + std::to_string(limit) + " bytes";
      EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal << " " << at << ": " << r.err;
      if (r.status == finished.status && r.err == finished.err) {
        return reported;
      }
      if (r.status == 127) {
        EXPECT_EQ(reported, 0) << "the loader failed above a limit the program ran at, " << at;
        continue;
      }
      EXPECT_EQ(r.status, 1) << at;
      EXPECT_EQ(r.err, kOutOfMemory) << at;
      if (r.status != 1 || r.err != kOutOfMemory) {
        return reported;
      }
      ++reported;
    }
    ADD_FAILURE() << "the program never finished under a limit of 64 MiB";
    return reported;
  }

  // Skips a build that cannot run under a memory limit at all (a sanitizer build reserves
  // terabytes of address space). True when it can.
  bool runs_within(int64_t limit) {
    RunOptions options;
    options.memory_limit = limit;
    return cutpart({"--version"}, options).status == 0;
  }
};

TEST_F(OutOfMemory, SplitEndsWithTheMessageAtEveryLimit) {
  if (!runs_within(64 << 20)) {
    GTEST_SKIP() << "this build does not run within 64 MiB of address space (sanitizers?)";
  }
  const RunResult finished = cutpart({"LETTER.DOC"});
  ASSERT_EQ(finished.status, 1);
  ASSERT_EQ(finished.err, split_summary(30055, 3, "LETTER01.spt"));

  EXPECT_GT(sweep(true, {"LETTER.DOC"}, finished), 0) << "no limit reached the message";
}

TEST_F(OutOfMemory, JoinEndsWithTheMessageAtEveryLimit) {
  if (!runs_within(64 << 20)) {
    GTEST_SKIP() << "this build does not run within 64 MiB of address space (sanitizers?)";
  }
  ASSERT_EQ(cutpart({"LETTER.DOC"}).status, 1);
  const RunResult finished = sewpart({"-filename", "OUT", "LETTER01.spt"});
  ASSERT_EQ(finished.status, 0);
  ASSERT_EQ(finished.err, join_summary(30000, "OUT"));

  EXPECT_GT(sweep(false, {"-filename", "OUT", "LETTER01.spt"}, finished), 0)
      << "no limit reached the message";
  EXPECT_TRUE(read_file("OUT") == letter_);
}

}  // namespace
}  // namespace cli
