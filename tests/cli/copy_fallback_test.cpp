// The two ways data move from a source to a part and from a part to the rebuilt file: the
// in-kernel copy, and the read-and-write loop through the transfer buffer that takes over where
// the kernel copy stops. Every case runs on both; the loop alone is forced with
// PARTSET_NO_KERNEL_COPY=1. Both must leave the same bytes and report a failure the same way.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

enum class CopyPath { kernel_first, loop_only };

std::string path_name(CopyPath path) {
  return path == CopyPath::kernel_first ? "KernelCopyFirst" : "LoopOnly";
}

// Sets PARTSET_NO_KERNEL_COPY for the programs started while it lives, and puts back what the
// test binary was started with.
class CopyPathSetting {
 public:
  explicit CopyPathSetting(CopyPath path) {
    const char* before = std::getenv(kName);
    had_value_ = before != nullptr;
    if (had_value_) {
      previous_ = before;
    }
    setenv(kName, path == CopyPath::loop_only ? "1" : "0", 1);
  }
  ~CopyPathSetting() {
    if (had_value_) {
      setenv(kName, previous_.c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }
  CopyPathSetting(const CopyPathSetting&) = delete;
  CopyPathSetting& operator=(const CopyPathSetting&) = delete;

 private:
  static constexpr const char* kName = "PARTSET_NO_KERNEL_COPY";
  bool had_value_ = false;
  std::string previous_;
};

CopyPath copy_path_of(CopyPath path) {
  return path;
}
template <typename Case>
CopyPath copy_path_of(const std::tuple<CopyPath, Case>& param) {
  return std::get<0>(param);
}

// A command-line test run once on each copy path.
template <typename Param>
class OnBothPaths : public CliTest, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    setting_.emplace(copy_path_of(this->GetParam()));
  }
  void TearDown() override {
    setting_.reset();
    CliTest::TearDown();
  }

 private:
  std::optional<CopyPathSetting> setting_;
};

// Test names: the copy path, then the case's own name.
template <typename Case>
std::string path_and_case(const ::testing::TestParamInfo<std::tuple<CopyPath, Case>>& info) {
  return path_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

const auto kBothPaths = ::testing::Values(CopyPath::kernel_first, CopyPath::loop_only);

// --- round trips at the chunk boundaries of the transfer buffer --------------------------------

// R.BIN cut at 64 K: part 01 holds 65520 data bytes (16-byte header), part 02 65524 (12-byte
// header), part 03 the rest, whose length is chosen around one transfer buffer of 32768, up to
// a full part.
class CopyRoundTrip : public OnBothPaths<CopyPath> {};

TEST_P(CopyRoundTrip, LastPartAroundOneBufferComesBackWhole) {
  for (size_t last : {size_t{1}, size_t{32767}, size_t{32768}, size_t{32769}, size_t{65524}}) {
    SCOPED_TRACE("last part of " + std::to_string(last) + " data bytes");
    const std::string source = pattern_bytes(65520 + 65524 + last, static_cast<uint32_t>(last));
    write_file("R.BIN", source);

    RunResult cut = cutpart({"-filesize", "64", "R.BIN"});
    ASSERT_EQ(cut.status, 1) << cut.err;
    ASSERT_EQ(read_file("R03.spt").size(), 12 + last);
    ASSERT_EQ(read_file("R01.spt").substr(16), source.substr(0, 65520));
    ASSERT_EQ(read_file("R03.spt").substr(12), source.substr(65520 + 65524));

    RunResult join = sewpart({"-filename", "BACK.BIN", "R01.spt"});
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(join.err,
              console(std::to_string(source.size()) + " bytes written to file BACK.BIN\n"));
    EXPECT_TRUE(read_file("BACK.BIN") == source) << "the rebuilt file differs";
  }
}

// Parts on one filesystem and the rebuilt file on another: the kernel cannot copy between them,
// and the loop must take the whole part from where the kernel left it.
TEST_P(CopyRoundTrip, PartsOnAnotherFilesystemJoinWhole) {
  struct stat shm;
  if (stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) {
    GTEST_SKIP() << "no /dev/shm";
  }
  struct OtherDirectory {
    std::string path = "/dev/shm/partset-copy-XXXXXX";
    ~OtherDirectory() {
      for (const char* part : {"/R01.spt", "/R02.spt", "/R03.spt"}) {
        unlink((path + part).c_str());
      }
      rmdir(path.c_str());
    }
  } other;
  ASSERT_NE(mkdtemp(other.path.data()), nullptr) << std::strerror(errno);
  const std::string source = pattern_bytes(250000, 3);
  write_file("R.BIN", source);
  RunResult cut = cutpart({"-path", other.path, "-filesize", "100", "R.BIN"});
  ASSERT_EQ(cut.status, 1) << cut.err;

  RunResult join = sewpart({other.path + "/R01.spt"});

  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(join.err, console("250000 bytes written to file R.BIN\n"));
  EXPECT_TRUE(read_file("R.BIN") == source) << "the rebuilt file differs";
}

INSTANTIATE_TEST_SUITE_P(BothPaths, CopyRoundTrip, kBothPaths,
                         [](const ::testing::TestParamInfo<CopyPath>& info) {
                           return path_name(info.param);
                         });

// --- a file-size limit while the splitter writes a part ---------------------------------------

struct PartLimitCase {
  const char* name;
  const char* filesize;  // K
  size_t source_size;
  int64_t limit;  // RLIMIT_FSIZE, bytes
};

void PrintTo(const PartLimitCase& c, std::ostream* os) {
  *os << c.name;
}

class CutpartPartLimit : public OnBothPaths<std::tuple<CopyPath, PartLimitCase>> {};

// Part 01 is the first to reach the limit: it keeps exactly the bytes that reached it, its
// header and the first source bytes, and the run names it.
TEST_P(CutpartPartLimit, PartKeepsTheBytesThatReachedIt) {
  const PartLimitCase& c = std::get<1>(GetParam());
  const std::string source = pattern_bytes(c.source_size, 5);
  write_file("REPORT.TXT", source);
  RunOptions options;
  options.file_size_limit = c.limit;

  RunResult r = cutpart({"-filesize", c.filesize, "REPORT.TXT"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error while writing REPORT01.spt\n"));
  EXPECT_EQ(r.out, console("Using file size of " + std::to_string(std::atoi(c.filesize) * 1024) +
                           " bytes.\nUsing buffer size of 32768 bytes.\n"
                           "Writing data to REPORT01.spt\n"));
  const std::string header = "Split:REPORT.TXT=3=0|";
  const std::string kept = read_file("REPORT01.spt");
  ASSERT_EQ(kept.size(), static_cast<size_t>(c.limit));
  EXPECT_EQ(kept.substr(0, header.size()), header);
  EXPECT_TRUE(kept.substr(header.size()) == source.substr(0, kept.size() - header.size()))
      << "the kept data differ from the start of the source";
  EXPECT_FALSE(exists("REPORT02.spt"));
}

const PartLimitCase kPartLimitCases[] = {
    {"OnlyTheHeaderFits", "12", 30000, 21},
    {"WithinTheOnlyChunk", "12", 30000, 5000},
    {"OneByteShortOfAFullPart", "12", 30000, 12287},
    {"AfterTwoFullChunks", "100", 250000, 21 + 65536},
    {"InsideTheThirdChunk", "100", 250000, 70000},
};

INSTANTIATE_TEST_SUITE_P(BothPaths, CutpartPartLimit,
                         ::testing::Combine(kBothPaths, ::testing::ValuesIn(kPartLimitCases)),
                         path_and_case<PartLimitCase>);

// --- a file-size limit while the joiner writes the rebuilt file ------------------------------

struct OutputLimitCase {
  const char* name;
  int64_t limit;
  int failing_part;  // the part whose data reach the limit
};

void PrintTo(const OutputLimitCase& c, std::ostream* os) {
  *os << c.name;
}

class SewpartOutputLimit : public OnBothPaths<std::tuple<CopyPath, OutputLimitCase>> {};

// REPORT.TXT of 250000 bytes cut at 100 K: data of 102379, 102383 and 45238 bytes. The rebuilt
// file keeps exactly the bytes up to the limit, and the run names it.
TEST_P(SewpartOutputLimit, RebuiltFileKeepsTheBytesUpToTheLimit) {
  const OutputLimitCase& c = std::get<1>(GetParam());
  const std::string source = pattern_bytes(250000, 11);
  write_file("REPORT.TXT", source);
  ASSERT_EQ(cutpart({"-filesize", "100", "REPORT.TXT"}).status, 1);
  ASSERT_EQ(unlink(path("REPORT.TXT").c_str()), 0);
  RunOptions options;
  options.file_size_limit = c.limit;

  RunResult r = sewpart({"REPORT01.spt"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error while writing REPORT.TXT\n"));
  const char* reading[] = {"Reading data from REPORT01.spt.....102379 bytes\n",
                           "Reading data from REPORT02.spt.....102383 bytes\n",
                           "Reading data from REPORT03.spt.....45238 bytes\n"};
  std::string expected_out = "Using buffer size of 32768 bytes.\n";
  for (int part = 1; part <= c.failing_part; ++part) {
    expected_out += reading[part - 1];
  }
  EXPECT_EQ(r.out, console(expected_out));
  const std::string kept = read_file("REPORT.TXT");
  ASSERT_EQ(kept.size(), static_cast<size_t>(c.limit));
  EXPECT_TRUE(kept == source.substr(0, kept.size())) << "the kept bytes differ";
}

const OutputLimitCase kOutputLimitCases[] = {
    {"InTheFirstChunkOfPart01", 1000, 1},
    {"BetweenWholeChunksOfPart01", 65536, 1},
    {"InTheLastChunkOfPart01", 100000, 1},
    {"AtTheEndOfPart01", 102379, 2},
    {"InTheWholeChunksOfPart02", 102379 + 40000, 2},
    {"InTheLastChunkOfPart02", 102379 + 100000, 2},
    {"InPart03", 102379 + 102383 + 100, 3},
};

INSTANTIATE_TEST_SUITE_P(BothPaths, SewpartOutputLimit,
                         ::testing::Combine(kBothPaths, ::testing::ValuesIn(kOutputLimitCases)),
                         path_and_case<OutputLimitCase>);

// --- a source cut short while the splitter runs -----------------------------------------------

struct Exchange {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_until(int fd, std::string& collected, const std::string& wanted,
                       size_t occurrences) {
  char buffer[4096];
  for (;;) {
    size_t found = 0;
    for (size_t at = collected.find(wanted); at != std::string::npos;
         at = collected.find(wanted, at + 1)) {
      ++found;
    }
    if (found >= occurrences) {
      return collected;
    }
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return collected;
    }
    collected.append(buffer, static_cast<size_t>(got));
  }
}

std::string read_to_end(int fd) {
  std::string all;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return all;
    }
    all.append(buffer, static_cast<size_t>(got));
  }
}

// Runs `cutpart -interactive` in `cwd`, answers every prompt with Return, and when the
// `prompt_number`th prompt has been shown (the source long since measured) cuts the source to
// `new_size` bytes before answering it.
Exchange cut_source_at_prompt(const std::string& cwd, const std::vector<std::string>& arguments,
                              const std::string& source, int prompt_number, off_t new_size) {
  std::vector<std::string> options = {"-interactive"};
  options.insert(options.end(), arguments.begin(), arguments.end());
  std::vector<std::string> command = launch_command(cutpart_program(), options);
  std::vector<char*> argv;
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  Exchange result;
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      close(fd);
    }
    if (chdir(cwd.c_str()) != 0) {
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  signal(SIGPIPE, SIG_IGN);
  for (int prompt = 1; prompt <= prompt_number; ++prompt) {
    read_until(out_pipe[0], result.out, "Enter path for", static_cast<size_t>(prompt));
    if (prompt == prompt_number && truncate(source.c_str(), new_size) != 0) {
      ADD_FAILURE() << "truncate: " << std::strerror(errno);
    }
    (void)!write(in_pipe[1], "\n", 1);
  }
  // Later prompts, if any, are answered too: an empty line each is enough for a few parts.
  (void)!write(in_pipe[1], "\n\n\n\n", 4);
  close(in_pipe[1]);
  result.out += read_to_end(out_pipe[0]);
  result.err = read_to_end(err_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return result;
}

struct CutShortCase {
  const char* name;
  const char* filesize;
  size_t source_size;
  int prompt_number;         // the part before which the source is cut
  size_t new_size;           // the source's size from then on
  size_t failing_part_data;  // data bytes the failing part keeps
};

void PrintTo(const CutShortCase& c, std::ostream* os) {
  *os << c.name;
}

class CutpartSourceCutShort : public OnBothPaths<std::tuple<CopyPath, CutShortCase>> {};

// The source shrinks after it was measured: the part being written keeps its header and the
// source bytes that were still there, and the run names that part.
TEST_P(CutpartSourceCutShort, PartKeepsWhatTheSourceStillHeld) {
  const CutShortCase& c = std::get<1>(GetParam());
  const std::string source = pattern_bytes(c.source_size, 13);
  write_file("REPORT.TXT", source);

  Exchange r =
      cut_source_at_prompt(dir_, {"-filesize", c.filesize, "REPORT.TXT"}, path("REPORT.TXT"),
                           c.prompt_number, static_cast<off_t>(c.new_size));

  const std::string failing = "REPORT0" + std::to_string(c.prompt_number) + ".spt";
  std::string expected_out = "Using file size of " + std::to_string(std::atoi(c.filesize) * 1024) +
                             " bytes.\nUsing buffer size of 32768 bytes.\n";
  for (int part = 1; part <= c.prompt_number; ++part) {
    const std::string name = "REPORT0" + std::to_string(part) + ".spt";
    expected_out += "Enter path for " + name + " (Return for current directory) :\n";
    expected_out += "Writing data to " + name + "\n";
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(expected_out));
  EXPECT_EQ(r.err, console("Fatal error while writing " + failing + "\n"));
  const std::string kept = read_file(failing);
  const size_t header_length = c.prompt_number == 1 ? 21 : 17;
  ASSERT_EQ(kept.size(), header_length + c.failing_part_data);
  const size_t data_start = c.new_size - c.failing_part_data;
  EXPECT_TRUE(kept.substr(header_length) == source.substr(data_start, c.failing_part_data))
      << "the kept data differ from the source";
}

const CutShortCase kCutShortCases[] = {
    {"EmptiedBeforePart01", "12", 30000, 1, 0, 0},
    {"InsidePart01", "12", 30000, 1, 5000, 5000},
    {"InsidePart02", "12", 30000, 2, 20000, 20000 - 12267},
    {"InsideTheThirdChunkOfPart01", "100", 250000, 1, 70000, 70000},
};

INSTANTIATE_TEST_SUITE_P(BothPaths, CutpartSourceCutShort,
                         ::testing::Combine(kBothPaths, ::testing::ValuesIn(kCutShortCases)),
                         path_and_case<CutShortCase>);

}  // namespace
}  // namespace cli
