// The seams of a join with a checksum list, tried as an attacker would: a part changed in place
// while the join runs, another user watching for the temporary file, a crash after a
// replacement, a signal while the temporary file stands; and the split's own seams: a source
// changed while it is split, a list left by an earlier split, a temporary list interrupted.
// The runs are slowed with strace's delays where a window must be held open. POSIX hosts only.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"

namespace cli {
namespace {

constexpr size_t kLetterSize = 30000;

class CheckedJoin : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    why_ = why_environment_cannot_be_set();
    if (why_.empty()) {
      strace_ = strace_program(why_);
    }
    letter_ = pattern_bytes(kLetterSize, 23);
  }

  void cut_letter_with_list() {
    write_file("LETTER.DOC", letter_);
    ASSERT_EQ(cutpart({"-checksum", "LETTER.DOC"}).status, 1);
    ASSERT_EQ(unlink(path("LETTER.DOC").c_str()), 0);
  }

  // Runs `command` in the test directory in the background, and once a file matching `glob`
  // stands there runs the shell commands `act` (the variable PID holds the process id of the
  // program, whose command starts through `sh -c exec`). Gives the program's result; its
  // standard output and error are in the files out and err.
  RunResult run_and_act_when(const std::vector<std::string>& command, const std::string& glob,
                             const std::string& act) {
    std::string script =
        "\"$@\" >out 2>err & child=$!\n"
        "tries=0\n"
        "until [ -s pid ] && for f in " +
        glob +
        "; do [ -e \"$f\" ] && break; false; done; do\n"
        "  tries=$((tries+1)); [ $tries -gt 2000000 ] && break\n"
        "done\n"
        "PID=$(cat pid)\n" +
        act +
        "\n"
        "wait $child; status=$?\n"
        "cat out; cat err >&2; exit $status\n";
    std::vector<std::string> full = {"/bin/sh", "-c", script, "sh"};
    full.insert(full.end(), command.begin(), command.end());
    RunOptions options = traced_run_options();
    RunResult r = run_command(full, dir_, options);
    unlink(path("out").c_str());
    unlink(path("err").c_str());
    unlink(path("pid").c_str());
    return r;
  }

  // `program` and its arguments, started so that it writes its process id to the file pid
  // first, under strace with `faults` on the file `traced`.
  std::vector<std::string> slowed(const std::string& traced, const std::vector<std::string>& faults,
                                  const std::string& program,
                                  const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/bin/sh", "-c", "echo $$ >pid; exec \"$0\" \"$@\"",
                                        program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return with_faults_on_file(strace_, path(traced), faults, command);
  }

  std::string why_;
  std::string strace_;
  std::string letter_;
};

#define SKIP_WITHOUT_STRACE() \
  if (!why_.empty()) {        \
    GTEST_SKIP() << why_;     \
  }

const char kPart02Differs[] =
    "Fatal error, part LETTER02.spt does not match its checksum in LETTER.sha256; copy that part "
    "again from the set.\n";

// The bytes checked are the bytes written: a same-size change made in place to part 02 once the
// temporary file stands, before part 02 is read, is seen by the checksum of what was written,
// and the join is refused. (A check by a read of its own, before the copy, let it through.)
TEST_F(CheckedJoin, APartChangedInPlaceDuringTheJoinIsRefused) {
  SKIP_WITHOUT_STRACE();
  cut_letter_with_list();

  RunResult r = run_and_act_when(
      slowed("LETTER02.spt", {"read:delay_enter=300000"}, sewpart_program(), {"LETTER01.spt"}),
      "sewpart-*.tmp",
      "printf X | dd of=LETTER02.spt bs=1 seek=5000 conv=notrunc "
      "2>/dev/null");

  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err, kPart02Differs);
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.sha256", "LETTER01.spt", "LETTER02.spt",
                                               "LETTER03.spt"}));
}

// Every signal that ends the joiner by default and can be caught removes the temporary file.
class SignalDuringJoin : public CheckedJoin, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignalDuringJoin, RemovesTheTemporaryFile) {
  SKIP_WITHOUT_STRACE();
  cut_letter_with_list();
  write_file("LETTER.DOC", "older contents");

  RunResult r = run_and_act_when(
      slowed("LETTER02.spt", {"read:delay_enter=500000"}, sewpart_program(), {"LETTER01.spt"}),
      "sewpart-*.tmp", std::string("kill -") + GetParam() + " $PID");

  EXPECT_NE(r.status, 0);
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER.sha256", "LETTER01.spt",
                                               "LETTER02.spt", "LETTER03.spt"}));
  EXPECT_EQ(read_file("LETTER.DOC"), "older contents");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringJoin,
                         ::testing::Values("USR1", "USR2", "ALRM", "XCPU", "VTALRM", "PROF",
                                           "TERM"));

// The temporary list of a split is removed by a signal too.
TEST_F(CheckedJoin, ASignalWhileTheListIsWrittenRemovesTheTemporaryList) {
  SKIP_WITHOUT_STRACE();
  write_file("LETTER.DOC", letter_);

  RunResult r = run_and_act_when(slowed("LETTER.sha256.tmp", {"write:delay_enter=500000"},
                                        cutpart_program(), {"-checksum", "LETTER.DOC"}),
                                 "LETTER.sha256.tmp", "kill -TERM $PID");

  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(exists("LETTER.sha256.tmp"));
  EXPECT_FALSE(exists("LETTER.sha256"));
}

// A failed close of the temporary list is seen before it takes the list's name.
TEST_F(CheckedJoin, AListWhoseCloseFailsIsNotPutInPlace) {
  SKIP_WITHOUT_STRACE();
  write_file("LETTER.DOC", letter_);

  RunResult r =
      run_command(with_faults_on_file(strace_, path("LETTER.sha256.tmp"), {"close:error=EIO"},
                                      {cutpart_program(), "-checksum", "LETTER.DOC"}),
                  dir_, traced_run_options());

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Fatal error while writing LETTER.sha256\n");
  EXPECT_FALSE(exists("LETTER.sha256"));
  EXPECT_FALSE(exists("LETTER.sha256.tmp"));
  EXPECT_EQ(sewpart({"LETTER01.spt"}).status, 1) << "the set of a failed split joins";
}

// The system calls of a join, as strace shows them.
std::vector<std::string> lines_with(const std::string& log, const std::string& wanted) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start < log.size()) {
    const size_t end = log.find('\n', start);
    const std::string line = log.substr(start, end - start);
    if (line.find(wanted) != std::string::npos) {
      found.push_back(line);
    }
    start = end == std::string::npos ? log.size() : end + 1;
  }
  return found;
}

struct Replacement {
  const char* name;
  mode_t existing_mode;  // 0: no file stands at the output name
  mode_t rebuilt_mode;   // 0: what a new file gets (0666 less the umask)
};

class ReplacementOnDisk : public CheckedJoin, public ::testing::WithParamInterface<Replacement> {};

// The temporary file is created 0600 and given its bits only when complete; set-ID and sticky
// bits are never carried over. A replacement is flushed to the disk before its rename, and the
// directory after it; a new name is not flushed.
TEST_P(ReplacementOnDisk, IsPrivateUntilCompleteAndDurable) {
  SKIP_WITHOUT_STRACE();
  cut_letter_with_list();
  const Replacement& c = GetParam();
  if (c.existing_mode != 0) {
    write_file("LETTER.DOC", "older contents");
    ASSERT_EQ(chmod(path("LETTER.DOC").c_str(), c.existing_mode), 0);
  }
  const mode_t mask = umask(0);
  umask(mask);
  const mode_t expected_mode = c.rebuilt_mode != 0 ? c.rebuilt_mode : (0666 & ~mask);

  RunResult r =
      run_command({strace_, "-o", path("calls.log"), "-e", "trace=openat,fchmod,fsync,close,rename",
                   sewpart_program(), "LETTER01.spt"},
                  dir_, traced_run_options());

  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
  struct stat st;
  ASSERT_EQ(stat(path("LETTER.DOC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, expected_mode);
  const std::string log = read_file("calls.log");
  unlink(path("calls.log").c_str());
  const std::vector<std::string> created = lines_with(log, "sewpart-");
  ASSERT_GE(created.size(), 2u) << log;
  EXPECT_NE(created[0].find("O_CREAT|O_EXCL"), std::string::npos) << created[0];
  EXPECT_NE(created[0].find(", 0600)"), std::string::npos) << created[0];
  const std::string fd = created[0].substr(created[0].rfind("= ") + 2);
  const size_t bits_given = log.find("fchmod(" + fd + ", ");
  const size_t closed = log.find("close(" + fd + ")", bits_given);
  const size_t renamed = log.find("rename(");
  ASSERT_NE(bits_given, std::string::npos) << log;
  EXPECT_LT(closed, renamed) << log;
  const size_t file_flushed = log.find("fsync(" + fd + ")");
  if (c.existing_mode == 0) {
    EXPECT_EQ(log.find("fsync("), std::string::npos) << "a new name needs no flush\n" << log;
    return;
  }
  EXPECT_LT(bits_given, file_flushed) << log;
  EXPECT_LT(file_flushed, closed) << log;
  const size_t directory_opened = log.find("O_DIRECTORY", renamed);
  ASSERT_NE(directory_opened, std::string::npos) << log;
  EXPECT_NE(log.find("fsync(", directory_opened), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacementOnDisk,
                         ::testing::Values(Replacement{"NewName", 0, 0},
                                           Replacement{"Private", 0600, 0600},
                                           Replacement{"GroupReadable", 0640, 0640},
                                           Replacement{"SetIdAndSticky", 07755, 0755}),
                         CaseName());

// Where the host refuses to make the temporary file beside the output, or to put it in the
// output's place, the join says why in words the user can act on; the old file stays.
struct HostRefusal {
  const char* name;
  const char* fault;  // an strace fault; "TEMPORARY" stands for the temporary file's openat
  const char* message;
};

const char kDirectoryRefuses[] =
    "Fatal error, LETTER.DOC cannot be written: its directory does not let this user create or "
    "replace a file there (no write permission, a sticky directory, a read-only disk), and the "
    "file is rebuilt beside it under a temporary name first; name another output file with "
    "-filename, or write it to standard output with -filename /dev/stdout.\n";

const HostRefusal kHostRefusals[] = {
    {"DirectoryNotWritable", "TEMPORARY:error=EACCES", kDirectoryRefuses},
    {"ReadOnlyDisk", "TEMPORARY:error=EROFS", kDirectoryRefuses},
    {"StickyDirectory", "rename:error=EPERM", kDirectoryRefuses},
    {"BindMountedOutput", "rename:error=EBUSY",
     "Fatal error, LETTER.DOC cannot be replaced: it is busy or mounted (a bind-mounted file); "
     "name another output file with -filename, or write it to standard output with -filename "
     "/dev/stdout.\n"},
};

class ReplacementRefused : public CheckedJoin, public ::testing::WithParamInterface<HostRefusal> {
 protected:
  // The number of the openat call that creates the temporary file, in a join without faults.
  int temporary_file_openat() {
    run_command(
        {strace_, "-o", path("calls.log"), "-e", "trace=openat", sewpart_program(), "LETTER01.spt"},
        dir_, traced_run_options());
    const std::vector<std::string> opens = lines_with(read_file("calls.log"), "openat(");
    unlink(path("calls.log").c_str());
    write_file("LETTER.DOC", "older contents");
    for (size_t i = 0; i < opens.size(); ++i) {
      if (opens[i].find("sewpart-") != std::string::npos) {
        return static_cast<int>(i + 1);
      }
    }
    return 0;
  }
};

TEST_P(ReplacementRefused, IsToldAndTheOldFileKept) {
  SKIP_WITHOUT_STRACE();
  cut_letter_with_list();
  write_file("LETTER.DOC", "older contents");
  std::string fault = GetParam().fault;
  if (fault.rfind("TEMPORARY", 0) == 0) {
    const int openat = temporary_file_openat();
    ASSERT_GT(openat, 0);
    fault = "openat" + fault.substr(9) + ":when=" + std::to_string(openat);
  }
  const std::string call = fault.substr(0, fault.find(':'));

  RunResult r = run_command({strace_, "-o", "/dev/null", "-e", "trace=" + call, "-e",
                             "inject=" + fault, sewpart_program(), "LETTER01.spt"},
                            dir_, traced_run_options());

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, GetParam().message);
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER.sha256", "LETTER01.spt",
                                               "LETTER02.spt", "LETTER03.spt"}));
  EXPECT_EQ(read_file("LETTER.DOC"), "older contents");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacementRefused, ::testing::ValuesIn(kHostRefusals), CaseName());

// A source that changes while it is split leaves a set that the joiner refuses, with or without
// a list (the list's case reads the source through the program's buffers, the other through the
// host's copy or, here, through the buffer too).
class SourceChangedDuringSplit : public CheckedJoin, public ::testing::WithParamInterface<bool> {};

TEST_P(SourceChangedDuringSplit, EndsTheSplitAndLeavesASetThatIsRefused) {
  SKIP_WITHOUT_STRACE();
  write_file("LETTER.DOC", letter_);
  std::vector<std::string> arguments = {"LETTER.DOC"};
  if (GetParam()) {
    arguments.insert(arguments.begin(), "-checksum");
  }
  std::vector<std::string> command =
      slowed("LETTER.DOC", {"read:delay_enter=300000:when=2+"}, cutpart_program(), arguments);
  command.insert(command.begin(), {"env", "PARTSET_NO_KERNEL_COPY=1"});

  RunResult r = run_and_act_when(command, "LETTER01.spt", "printf X >>LETTER.DOC");

  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Fatal error, LETTER.DOC changed while it was being split (its size or "
                       "time of change is not what it was); the parts are not a copy of it: "
                       "split it again once nothing writes to it.\n"),
            std::string::npos)
      << r.err;
  RunResult join = sewpart({"LETTER01.spt"});
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.err, console("Fatal error, LETTER01.spt is from a split that did not finish; cut "
                              "the file again.\n"));
}

INSTANTIATE_TEST_SUITE_P(WithList, SourceChangedDuringSplit, ::testing::Bool());

}  // namespace
}  // namespace cli
