// The splitter against real faults: a source that cannot be opened, a part that cannot be
// created, a full disk and a file-size limit. Each run must end with status 1 and its one
// message, leave the parts before the fault complete and the failed part as far as it got, with
// zeros in part 01's count field, so that what is left does not join as a set.
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

// LETTER.DOC of 30000 bytes at the default part size: three parts of 12288, 12288 and 5479
// bytes.
constexpr size_t kLetterSize = 30000;

class CutpartFailure : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    letter_ = pattern_bytes(kLetterSize, 31);
  }

  // What part `number` (1 to 3) of LETTER.DOC holds when complete.
  std::string complete_part(int number) const { return letter_part(letter_, number); }

  // What part `number` holds when complete in a split that stopped: part 01 has zeros in place
  // of its count.
  std::string part_of_a_stopped_split(int number) const {
    return number == 1 ? unfinished_part_01(complete_part(1)) : complete_part(number);
  }

  // Standard output up to and including the line of part `last_started` (0: none).
  static std::string output_up_to_part(int last_started, const std::string& directory = "") {
    std::string out = split_head(12288);
    for (int number = 1; number <= last_started; ++number) {
      out += writing(directory + part_name("LETTER", number));
    }
    return console(out);
  }

  void expect_complete_parts_before(int failed_part, const std::string& directory = "") {
    for (int number = 1; number < failed_part; ++number) {
      const std::string name = directory + part_name("LETTER", number);
      EXPECT_TRUE(read_file(name) == part_of_a_stopped_split(number))
          << name << " must be complete (part 01 with zeros in place of its count)";
    }
  }

  std::string letter_;
};

// --- The source cannot be opened -----------------------------------------------------------------

struct MissingSourceCase {
  const char* name;
  std::vector<std::string> directories;
  std::vector<std::string> arguments;
  std::string shown;  // the source path as typed
};

class CutpartSourceNotOpened : public CutpartFailure,
                               public ::testing::WithParamInterface<MissingSourceCase> {};

TEST_P(CutpartSourceNotOpened, ReportsThePathAsTypedAndPrintsNoPartSize) {
  const MissingSourceCase& c = GetParam();
  for (const std::string& directory : c.directories) {
    make_directory(directory);
  }
  const std::vector<std::string> before = files();

  RunResult r = cutpart(c.arguments);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, console("Fatal error opening " + c.shown + " for input.\n"));
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartSourceNotOpened,
    ::testing::Values(
        MissingSourceCase{"Missing", {}, {"LETTER.DOC"}, "LETTER.DOC"},
        MissingSourceCase{
            "MissingInBackslashDirectory", {"data"}, {"data\\LETTER.DOC"}, "data\\LETTER.DOC"},
        MissingSourceCase{"MissingDirectory", {}, {"nodir/LETTER.DOC"}, "nodir/LETTER.DOC"},
        MissingSourceCase{
            "MissingWithOptions", {"out"}, {"-f", "1", "-p", "out", "LETTER.DOC"}, "LETTER.DOC"},
        MissingSourceCase{"DirectoryAsSource", {"data"}, {"data"}, "data"}),
    CaseName());
MOVES_NO_DATA("Cases/CutpartSourceNotOpened.*");

// --- A part file cannot be created ---------------------------------------------------------------

struct BlockedPartCase {
  const char* name;
  std::vector<std::string> directories;  // made before the run; one may stand where a part goes
  std::vector<std::string> options;
  int failed_part;
  std::string shown_directory;       // as the messages show it
  std::string disk_directory;        // where the parts go, on disk
  std::vector<std::string> listing;  // of the parts' directory afterwards
};

class CutpartPartNotCreated : public CutpartFailure,
                              public ::testing::WithParamInterface<BlockedPartCase> {};

TEST_P(CutpartPartNotCreated, StopsAtThatPartAndKeepsTheEarlierOnes) {
  const BlockedPartCase& c = GetParam();
  write_file("LETTER.DOC", letter_);
  for (const std::string& directory : c.directories) {
    make_directory(directory);
  }
  std::vector<std::string> arguments = c.options;
  arguments.push_back("LETTER.DOC");

  RunResult r = cutpart(arguments);

  const std::string failed = part_name("LETTER", c.failed_part);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, output_up_to_part(c.failed_part - 1, c.shown_directory));
  EXPECT_EQ(r.err, console("Fatal error opening " + c.shown_directory + failed + " for output.\n"));
  expect_complete_parts_before(c.failed_part, c.disk_directory);
  EXPECT_EQ(files(c.disk_directory), c.listing) << "no part after the failed one";
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartPartNotCreated,
    ::testing::Values(
        BlockedPartCase{
            "DirectoryAtPartOne", {"LETTER01.spt"}, {}, 1, "", "", {"LETTER.DOC", "LETTER01.spt/"}},
        BlockedPartCase{"DirectoryAtPartTwo",
                        {"LETTER02.spt"},
                        {},
                        2,
                        "",
                        "",
                        {"LETTER.DOC", "LETTER01.spt", "LETTER02.spt/"}},
        BlockedPartCase{"DirectoryAtPartThree",
                        {"LETTER03.spt"},
                        {},
                        3,
                        "",
                        "",
                        {"LETTER.DOC", "LETTER01.spt", "LETTER02.spt", "LETTER03.spt/"}},
        BlockedPartCase{"DirectoryAtPartTwoUnderPath",
                        {"out", "out/LETTER02.spt"},
                        {"-path", "out"},
                        2,
                        "out\\",
                        "out/",
                        {"LETTER01.spt", "LETTER02.spt/"}},
        BlockedPartCase{"PathDoesNotExist", {}, {"-path", "nodir"}, 1, "nodir\\", "nodir/", {}}),
    CaseName());

// --- The disk fills up ---------------------------------------------------------------------------

// A part path made beforehand as a link to /dev/full: opening it succeeds, every write fails.
class CutpartDiskFull : public CutpartFailure, public ::testing::WithParamInterface<int> {};

TEST_P(CutpartDiskFull, ReportsTheFullPartAndKeepsTheEarlierOnes) {
  const int full_part = GetParam();
  const std::string full = part_name("LETTER", full_part);
  write_file("LETTER.DOC", letter_);
  ASSERT_EQ(symlink("/dev/full", path(full).c_str()), 0);

  RunResult r = cutpart({"LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, output_up_to_part(full_part));
  EXPECT_EQ(r.err, console("Fatal error while writing " + full + "\n"));
  expect_complete_parts_before(full_part);
  std::vector<std::string> expected_files = {"LETTER.DOC"};
  for (int number = 1; number <= full_part; ++number) {
    expected_files.push_back(part_name("LETTER", number));
  }
  EXPECT_EQ(files(), expected_files) << "no part after the full one";
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

INSTANTIATE_TEST_SUITE_P(Parts, CutpartDiskFull, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "FullAtPart0" + std::to_string(info.param);
                         });

// --- A file-size limit ---------------------------------------------------------------------------

// RLIMIT_FSIZE bounds each file the program writes: below the part size, part 01 stops at the
// limit, in its header or in its data, and the run reports it.
struct LimitCase {
  const char* name;
  int64_t limit;
};

class CutpartFileSizeLimit : public CutpartFailure,
                             public ::testing::WithParamInterface<LimitCase> {};

TEST_P(CutpartFileSizeLimit, PartOneStopsAtTheLimit) {
  const LimitCase& c = GetParam();
  write_file("LETTER.DOC", letter_);
  RunOptions options;
  options.file_size_limit = c.limit;

  RunResult r = cutpart({"LETTER.DOC"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, output_up_to_part(1));
  EXPECT_EQ(r.err, console("Fatal error while writing LETTER01.spt\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER01.spt"}));
  EXPECT_TRUE(read_file("LETTER01.spt") ==
              part_of_a_stopped_split(1).substr(0, static_cast<size_t>(c.limit)))
      << "part 01 must hold exactly the bytes before the limit, with zeros for its count";
}

INSTANTIATE_TEST_SUITE_P(Cases, CutpartFileSizeLimit,
                         ::testing::Values(LimitCase{"Nothing", 0},
                                           LimitCase{"InsideTheHeader", 10},
                                           LimitCase{"InsideTheData", 5000},
                                           LimitCase{"OneByteShort", 12287}),
                         CaseName());

// A limit equal to the part size is no fault: every part fits.
TEST_F(CutpartFailure, FileSizeLimitOfThePartSizeIsEnough) {
  write_file("LETTER.DOC", letter_);
  RunOptions options;
  options.file_size_limit = 12288;

  RunResult r = cutpart({"LETTER.DOC"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, output_up_to_part(3));
  EXPECT_EQ(r.err, console(split_summary(30055, 3, "LETTER01.spt")));
  for (int number = 1; number <= 3; ++number) {
    EXPECT_TRUE(read_file(part_name("LETTER", number)) == complete_part(number)) << number;
  }
}

}  // namespace
}  // namespace cli
