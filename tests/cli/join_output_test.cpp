// Where the joiner's data go. Standard output is written as it is, never reopened or emptied:
// appends, a redirection shared with other commands, pipes, FIFOs and sockets get exactly the
// data, and the questions of an interactive join keep out of them. Any other existing file is
// replaced only by a whole rebuilt one: a join that stops leaves under the output name what it
// held before, and no temporary file.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"

namespace cli {
namespace {

// BIG.BIN of 200000 bytes cut at -filesize 64: four parts, the first three of 65536 bytes, so
// that a join moves more than a pipe holds.
constexpr size_t kBigSize = 200000;
const int64_t kBigData[] = {65518, 65522, 65522, 3438};

// The set of BIG.BIN, cut in the test directory.
class BigSet : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    big_ = pattern_bytes(kBigSize, 29);
    write_file("BIG.BIN", big_);
    ASSERT_EQ(cutpart({"-filesize", "64", "BIG.BIN"}).status, 1);
    ASSERT_TRUE(exists("BIG04.spt"));
  }

  std::string big_;
};

// Tests that give the joiner its standard output, signals or faults themselves.
class JoinOutput : public BigSet {
 protected:
  void SetUp() override {
    const std::string why = why_environment_cannot_be_set();
    if (!why.empty()) {
      GTEST_SKIP() << "the test sets the programs' standard output itself: " << why;
    }
    BigSet::SetUp();
  }

  // Runs the shell `script` in the test directory, with the joiner's path as $1.
  RunResult shell(const std::string& script, const RunOptions& options = {}) {
    return run_command({"/bin/sh", "-c", script, "sh", sewpart_program()}, dir_, options);
  }

  // The progress lines of the join of BIG01.spt, with the questions of an interactive one.
  static std::string progress(bool interactive) {
    std::string text = kUsingBuffer;
    for (int number = 1; number <= 4; ++number) {
      if (interactive && number >= 2) {
        text += prompt(part_name("BIG", number));
      }
      text += reading(part_name("BIG", number), kBigData[number - 1]);
    }
    return text;
  }
};

struct StandardOutputCase {
  const char* name;
  const char* script;  // $1 is the joiner; what it leaves in ./f is checked
  const char* before;  // what f holds around the data
  const char* after;
  const char* output;      // the output name, as the summary shows it
  bool progress_on_error;  // the output is standard output: its progress keeps out of it
};

const StandardOutputCase kStandardOutputs[] = {
    {"AppendedToALog", "printf 'before\\n' > f; \"$1\" -filename /dev/stdout BIG01.spt >> f",
     "before\n", "", "/dev/stdout", true},
    {"RedirectionSharedWithOtherCommands",
     "{ echo H; \"$1\" -filename /dev/stdout BIG01.spt; echo T; } > f", "H\n", "T\n", "/dev/stdout",
     true},
    {"ThroughDevFd1", "{ echo H; \"$1\" -filename /dev/fd/1 BIG01.spt; echo T; } > f", "H\n", "T\n",
     "/dev/fd/1", true},
    // The output names the very file standard output appends to.
    {"FileOfStandardOutputByItsName", "printf 'before\\n' > f; \"$1\" -filename f BIG01.spt >> f",
     "before\n", "", "f", true},
    // More than a pipe holds, read only after a pause: every write must wait for the reader.
    {"PipeWithASlowReader", "\"$1\" -filename /dev/stdout BIG01.spt | { sleep 1; cat > f; }", "",
     "", "/dev/stdout", true},
    // The reader opens the FIFO first (through a read-write descriptor, which does not wait),
    // then reads only after a pause.
    {"FifoWithASlowReader",
     "mkfifo p && exec 3<>p 4<p 3>&- && { (sleep 1; cat <&4 > f) & exec 4<&-; "
     "\"$1\" -filename p BIG01.spt; status=$?; wait; exit $status; }",
     "", "", "p", false},
};

class JoinIntoStandardOutput : public JoinOutput,
                               public ::testing::WithParamInterface<StandardOutputCase> {};

TEST_P(JoinIntoStandardOutput, GetsExactlyTheData) {
  const StandardOutputCase& c = GetParam();

  RunResult r = shell(c.script);

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("f") == c.before + big_ + c.after)
      << "f holds " << read_file("f").size() << " bytes";
  const std::string summary = join_summary(kBigSize, c.output);
  EXPECT_EQ(r.out, c.progress_on_error ? "" : console(progress(false)));
  EXPECT_EQ(r.err, console(c.progress_on_error ? progress(false) + summary : summary));
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinIntoStandardOutput, ::testing::ValuesIn(kStandardOutputs),
                         CaseName());

// A socket cannot be opened by its name at all: only descriptor 1 as it is reaches it.
TEST_F(JoinOutput, SocketOnStandardOutputGetsExactlyTheData) {
  if (access("/usr/bin/python3", X_OK) != 0) {
    GTEST_SKIP() << "needs /usr/bin/python3 to give the joiner a socket as standard output";
  }
  const std::string script =
      "import socket, subprocess, sys\n"
      "mine, theirs = socket.socketpair()\n"
      "joiner = subprocess.Popen(sys.argv[1:], stdout=theirs)\n"
      "theirs.close()\n"
      "data = b''\n"
      "while True:\n"
      "    chunk = mine.recv(65536)\n"
      "    if not chunk:\n"
      "        break\n"
      "    data += chunk\n"
      "open('f', 'wb').write(data)\n"
      "sys.exit(joiner.wait())\n";

  RunResult r = run_command({"/usr/bin/python3", "-c", script, sewpart_program(), "-filename",
                             "/dev/stdout", "BIG01.spt"},
                            dir_);

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("f") == big_) << "f holds " << read_file("f").size() << " bytes";
}

// The questions and "Invalid path name." go to standard error with the progress lines: the
// stream holds the data alone, and a user whose output goes into a pipe still sees them.
TEST_F(JoinOutput, InteractiveJoinIntoStandardOutputAsksOnStandardError) {
  RunResult r = sewpart({"-interactive", "-filename", "/dev/stdout", "BIG01.spt"},
                        input_only("no blanks allowed\n\n\n\n"));

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == big_) << "standard output holds " << r.out.size() << " bytes";
  std::string expected = progress(true);
  const std::string first_question = prompt("BIG02.spt");
  expected.insert(expected.find(first_question) + first_question.size(),
                  "Invalid path name.\n" + first_question);
  EXPECT_EQ(r.err, console(expected + join_summary(kBigSize, "/dev/stdout")));
}

// --- An existing file is replaced only by a whole one ---------------------------------------

struct ReplacementCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  int status;
  bool replaced;  // BIG.BIN holds the rebuilt data; else the old bytes
};

// The join runs in the source's own directory, over BIG.BIN, which holds other bytes than the
// set by then (an older version of the file).
const ReplacementCase kReplacements[] = {
    {"CompleteJoin", {"BIG01.spt"}, "", 0, true},
    {"CompleteInteractiveJoin", {"-interactive", "BIG01.spt"}, "\n\n\n", 0, true},
    {"InteractiveJoinStoppedAtTheFirstQuestion", {"-interactive", "BIG01.spt"}, "", 1, false},
    {"InteractiveJoinStoppedAtTheLastQuestion", {"-interactive", "BIG01.spt"}, "\n\n", 1, false},
    // The user answers a directory that does not hold part 03.
    {"InteractiveJoinGivenAWrongDirectory", {"-interactive", "BIG01.spt"}, "\nnowhere\n", 1, false},
};

class JoinOverAnExistingFile : public BigSet,
                               public ::testing::WithParamInterface<ReplacementCase> {};

TEST_P(JoinOverAnExistingFile, ReplacesItOnlyWithTheWholeRebuiltFile) {
  const ReplacementCase& c = GetParam();
  const std::string old = pattern_bytes(kBigSize + 1000, 31);
  write_file("BIG.BIN", old);
  ASSERT_EQ(chmod(path("BIG.BIN").c_str(), 0640), 0);

  RunResult r = sewpart(c.arguments, input_only(c.input));

  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_TRUE(read_file("BIG.BIN") == (c.replaced ? big_ : old))
      << "BIG.BIN holds " << read_file("BIG.BIN").size() << " bytes";
  struct stat st;
  ASSERT_EQ(stat(path("BIG.BIN").c_str(), &st), 0);
  if (!testing_windows_build()) {  // Windows keeps no permission bits in the file
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the permission bits of BIG.BIN changed";
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"BIG.BIN", "BIG01.spt", "BIG02.spt", "BIG03.spt",
                                               "BIG04.spt"}))
      << "a temporary file stayed";
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinOverAnExistingFile, ::testing::ValuesIn(kReplacements),
                         CaseName());

// A new output name holds nothing until the join is complete.
TEST_F(BigSet, StoppedJoinUnderANewNameLeavesNothing) {
  RunResult r = sewpart({"-interactive", "-filename", "NEW.BIN", "BIG01.spt"}, input_only("\n"));

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), (std::vector<std::string>{"BIG.BIN", "BIG01.spt", "BIG02.spt", "BIG03.spt",
                                               "BIG04.spt"}));
}

// A join ended by a signal while it waits at a question (part 01 already copied into the
// temporary file) removes that file: the output name keeps the older file, and nothing else
// stays. The shell waits for the question, counts the temporary files, sends the signal and
// tells how the join ended. A shell starts its background commands with Ctrl-C's signal
// ignored, which the join keeps; Python starts this one with every signal at its default.
struct EndingSignalCase {
  const char* name;
  const char* signal;
  int status;  // the shell's status of a command ended by that signal
};

const EndingSignalCase kEndingSignals[] = {
    {"Interrupt", "INT", 130},
    {"HangUp", "HUP", 129},
    {"Termination", "TERM", 143},
};

class JoinEndedBySignal : public JoinOutput,
                          public ::testing::WithParamInterface<EndingSignalCase> {};

TEST_P(JoinEndedBySignal, AtAQuestionRemovesTheTemporaryFile) {
  if (access("/usr/bin/python3", X_OK) != 0) {
    GTEST_SKIP() << "needs /usr/bin/python3 to start the joiner with its signals at default";
  }
  const EndingSignalCase& c = GetParam();
  const std::string old = pattern_bytes(1000, 37);
  write_file("BIG.BIN", old);
  const std::string script =
      "mkfifo in && exec 3<>in || exit 90\n"
      "/usr/bin/python3 -c 'import os, signal, sys\n"
      "signal.signal(signal.SIGINT, signal.SIG_DFL)\n"
      "os.execv(sys.argv[1], sys.argv[1:])' \"$1\" -interactive BIG01.spt <in >out 2>err &\n"
      "pid=$!\n"
      "until grep -q 'Enter path' out; do sleep 0.05; done\n"
      "echo \"temporary files: $(ls sewpart-*.tmp | wc -l)\"\n"
      "kill -" +
      std::string(c.signal) + " $pid; wait $pid; echo \"status $?\"\n";
  RunOptions options;
  options.time_limit_seconds = 30;

  RunResult r = shell(script, options);

  EXPECT_EQ(r.out, "temporary files: 1\nstatus " + std::to_string(c.status) + "\n") << r.err;
  EXPECT_TRUE(read_file("BIG.BIN") == old)
      << "BIG.BIN holds " << read_file("BIG.BIN").size() << " bytes";
  EXPECT_EQ(files(), (std::vector<std::string>{"BIG.BIN", "BIG01.spt", "BIG02.spt", "BIG03.spt",
                                               "BIG04.spt", "err", "in", "out"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinEndedBySignal, ::testing::ValuesIn(kEndingSignals), CaseName());

// The joiner checks the stored name for a symbolic link, then opens it without following one.
// A link put there between the two (made here by hiding the link from the check: its stat
// fails as if nothing stood there) is refused by the open: no file is made where it points.
// (The link points nowhere and strace is given its name as the run sees it, relative to the
// run's directory: strace follows a link it can, and would trace the link's target instead.)
TEST_F(JoinOutput, LinkPutAtTheStoredNameAfterTheCheckIsRefused) {
  std::string strace;
  FIND_STRACE_OR_SKIP(strace);
  remove_tree(path("BIG.BIN"));
  make_directory("elsewhere");
  ASSERT_EQ(symlink("elsewhere/victim", path("BIG.BIN").c_str()), 0);

  RunResult r =
      run_command(with_faults_on_file(strace, "BIG.BIN", {"newfstatat:error=ENOENT:when=1"},
                                      {sewpart_program(), "BIG01.spt"}),
                  dir_, traced_run_options());

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error opening BIG.BIN for output.\n"));
  EXPECT_EQ(files("elsewhere"), std::vector<std::string>{});
  struct stat st;
  ASSERT_EQ(lstat(path("BIG.BIN").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
}

}  // namespace
}  // namespace cli
