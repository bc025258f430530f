// The two ways data move from a source to a part and from a part to the rebuilt file: the
// in-kernel copy, and the read-and-write loop through the transfer buffer that takes over where
// the kernel copy stops. Both must leave the same bytes and report a failure the same way. The
// cases run on both, as every command-line case that moves data does: once as the programs
// choose, with the kernel copy first, and once as loop_only.*, where PARTSET_NO_KERNEL_COPY=1
// leaves the loop alone (tests/CMakeLists.txt).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

// --- round trips at the chunk boundaries of the transfer buffer --------------------------------

// R.BIN cut at 64 K: part 01 holds 65520 data bytes (16-byte header), part 02 65524 (12-byte
// header), part 03 the rest, whose length is chosen around one transfer buffer of 32768, up to
// a full part.
class CopyRoundTrip : public CliTest {};

TEST_F(CopyRoundTrip, LastPartAroundOneBufferComesBackWhole) {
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
    EXPECT_EQ(join.err, console(join_summary(static_cast<int64_t>(source.size()), "BACK.BIN")));
    EXPECT_TRUE(read_file("BACK.BIN") == source) << "the rebuilt file differs";
  }
}

// Parts on one filesystem and the rebuilt file on another: the kernel cannot copy between them,
// and the loop must take the whole part from where the kernel left it.
TEST_F(CopyRoundTrip, PartsOnAnotherFilesystemJoinWhole) {
  struct stat shm;
  if (stat("/dev/shm", &shm) != 0 || !S_ISDIR(shm.st_mode)) {
    GTEST_SKIP() << "no /dev/shm";
  }
  struct OtherDirectory {
    std::string path = make_scratch_directory("partset-copy", "/dev/shm");
    ~OtherDirectory() { remove_tree(path); }
  } other;
  ASSERT_FALSE(other.path.empty());
  const std::string source = pattern_bytes(250000, 3);
  write_file("R.BIN", source);
  RunResult cut = cutpart({"-path", other.path, "-filesize", "100", "R.BIN"});
  ASSERT_EQ(cut.status, 1) << cut.err;

  RunResult join = sewpart({other.path + "/R01.spt"});

  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(join.err, console(join_summary(250000, "R.BIN")));
  EXPECT_TRUE(read_file("R.BIN") == source) << "the rebuilt file differs";
}

// --- a file-size limit while the splitter writes a part ---------------------------------------

struct PartLimitCase {
  const char* name;
  const char* filesize;  // K
  size_t source_size;
  int64_t limit;  // RLIMIT_FSIZE, bytes
};

class CutpartPartLimit : public CliTest, public ::testing::WithParamInterface<PartLimitCase> {};

// Part 01 is the first to reach the limit: it keeps exactly the bytes that reached it, its
// header (with zeros in place of the count: the split did not finish) and the first source
// bytes, and the run names it.
TEST_P(CutpartPartLimit, PartKeepsTheBytesThatReachedIt) {
  const PartLimitCase& c = GetParam();
  const std::string source = pattern_bytes(c.source_size, 5);
  write_file("REPORT.TXT", source);
  RunOptions options;
  options.file_size_limit = c.limit;

  RunResult r = cutpart({"-filesize", c.filesize, "REPORT.TXT"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error while writing REPORT01.spt\n"));
  EXPECT_EQ(r.out, console(split_head(std::atoi(c.filesize) * 1024) + writing("REPORT01.spt")));
  const std::string header = "Split:REPORT.TXT=0=0|";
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

INSTANTIATE_TEST_SUITE_P(Cases, CutpartPartLimit, ::testing::ValuesIn(kPartLimitCases), CaseName());

// --- a file-size limit while the joiner writes the rebuilt file ------------------------------

struct OutputLimitCase {
  const char* name;
  int64_t limit;
  int failing_part;  // the part whose data reach the limit
};

class SewpartOutputLimit : public CliTest, public ::testing::WithParamInterface<OutputLimitCase> {};

// REPORT.TXT of 250000 bytes cut at 100 K: data of 102379, 102383 and 45238 bytes. The run
// names the output; a rebuilt file that stopped never takes the output name, while standard
// output redirected to a file, written directly, keeps exactly the bytes up to the limit.
TEST_P(SewpartOutputLimit, RebuiltFileKeepsTheBytesUpToTheLimit) {
  const OutputLimitCase& c = GetParam();
  const std::string source = pattern_bytes(250000, 11);
  write_file("REPORT.TXT", source);
  ASSERT_EQ(cutpart({"-filesize", "100", "REPORT.TXT"}).status, 1);
  ASSERT_EQ(unlink(path("REPORT.TXT").c_str()), 0);
  RunOptions options;
  options.file_size_limit = c.limit;

  RunResult r = sewpart({"REPORT01.spt"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error while writing REPORT.TXT\n"));
  const int64_t data_bytes[] = {102379, 102383, 45238};
  std::string expected_out = kUsingBuffer;
  for (int part = 1; part <= c.failing_part; ++part) {
    expected_out += reading(part_name("REPORT", part), data_bytes[part - 1]);
  }
  EXPECT_EQ(r.out, console(expected_out));
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT01.spt", "REPORT02.spt", "REPORT03.spt"}));

  // Standard output named by the file it is redirected to (Wine's standard handle does not show
  // the identity of that file).
  if (testing_windows_build()) {
    return;
  }
  options.output_file = "joined";
  RunResult to_standard_output = sewpart({"-filename", "joined", "REPORT01.spt"}, options);

  EXPECT_EQ(to_standard_output.status, 1);
  EXPECT_EQ(to_standard_output.err, console(expected_out + "Fatal error while writing joined\n"));
  const std::string kept = read_file("joined");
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

INSTANTIATE_TEST_SUITE_P(Cases, SewpartOutputLimit, ::testing::ValuesIn(kOutputLimitCases),
                         CaseName());

// --- a source cut short while the splitter runs -----------------------------------------------

// Runs `cutpart -interactive` in `cwd`, answers every prompt with Return, and when the
// `prompt_number`th prompt has been shown (the source long since measured) cuts the source to
// `new_size` bytes before answering it.
RunResult cut_source_at_prompt(const std::string& cwd, const std::vector<std::string>& arguments,
                               const std::string& source, int prompt_number, off_t new_size) {
  std::vector<std::string> options = {"-interactive"};
  options.insert(options.end(), arguments.begin(), arguments.end());
  RunOptions typed;
  typed.input_typed = true;
  Process process(launch_command(cutpart_program(), options), cwd, typed);
  if (!process.started()) {
    return {};
  }
  for (int prompt = 1; prompt <= prompt_number; ++prompt) {
    while (occurrences(process.out(), "Enter path for") < static_cast<size_t>(prompt) &&
           process.read_some(Process::Clock::time_point::max())) {
    }
    if (prompt == prompt_number && truncate(source.c_str(), new_size) != 0) {
      ADD_FAILURE() << "truncate: " << std::strerror(errno);
    }
    process.type("\n");
  }
  // Later prompts, if any, are answered too: an empty line each is enough for a few parts.
  process.type("\n\n\n\n");
  process.end_input();
  return process.finish();
}

struct CutShortCase {
  const char* name;
  const char* filesize;
  size_t source_size;
  int prompt_number;         // the part before which the source is cut
  size_t new_size;           // the source's size from then on
  size_t failing_part_data;  // data bytes the failing part keeps
};

class CutpartSourceCutShort : public CliTest, public ::testing::WithParamInterface<CutShortCase> {};

// The source shrinks after it was measured: the part being written keeps its header and the
// source bytes that were still there, and the run names that part.
TEST_P(CutpartSourceCutShort, PartKeepsWhatTheSourceStillHeld) {
  const CutShortCase& c = GetParam();
  const std::string source = pattern_bytes(c.source_size, 13);
  write_file("REPORT.TXT", source);

  RunResult r =
      cut_source_at_prompt(dir_, {"-filesize", c.filesize, "REPORT.TXT"}, path("REPORT.TXT"),
                           c.prompt_number, static_cast<off_t>(c.new_size));

  const std::string failing = part_name("REPORT", c.prompt_number);
  std::string expected_out = split_head(std::atoi(c.filesize) * 1024);
  for (int part = 1; part <= c.prompt_number; ++part) {
    expected_out += prompt(part_name("REPORT", part)) + writing(part_name("REPORT", part));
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

INSTANTIATE_TEST_SUITE_P(Cases, CutpartSourceCutShort, ::testing::ValuesIn(kCutShortCases),
                         CaseName());

}  // namespace
}  // namespace cli
