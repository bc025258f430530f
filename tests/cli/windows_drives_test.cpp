// Real drive letters: the Windows build, run through Wine, with A: and B: mapped to two
// directories of the test (links in the prefix's dosdevices folder). A set spread over two
// disks is written, read back and written with -path onto a drive's root, and the files are
// checked where the drives really are. Natively these cases skip: there A: is part of a name.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

constexpr size_t kReportSize = 30000;

// The Wine prefix the programs run in, as Wine chooses it.
std::string wine_prefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
    return prefix;
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

// One drive letter pointed at a directory for the life of the object; what the letter pointed
// at before (if anything) is put back afterwards.
class DriveMapping {
 public:
  DriveMapping(const std::string& dosdevices, char letter, const std::string& target)
      : link_(dosdevices + "/" + letter + ":") {
    char old[PATH_MAX];
    const ssize_t length = readlink(link_.c_str(), old, sizeof old - 1);
    if (length >= 0) {
      previous_.assign(old, static_cast<size_t>(length));
      unlink(link_.c_str());
    }
    mapped_ = symlink(target.c_str(), link_.c_str()) == 0;
    if (!mapped_) {
      ADD_FAILURE() << "cannot map " << link_ << " to " << target << ": " << std::strerror(errno);
    }
  }
  ~DriveMapping() {
    if (mapped_) {
      unlink(link_.c_str());
    }
    if (!previous_.empty() && symlink(previous_.c_str(), link_.c_str()) != 0) {
      std::fprintf(stderr, "cannot restore %s\n", link_.c_str());
    }
  }
  DriveMapping(const DriveMapping&) = delete;
  DriveMapping& operator=(const DriveMapping&) = delete;

 private:
  std::string link_;
  std::string previous_;
  bool mapped_ = false;
};

class MappedDrives : public CliTest {
 protected:
  void SetUp() override {
    if (!testing_windows_build()) {
      GTEST_SKIP() << "drive letters need the Windows build run through Wine "
                      "(PARTSET_TEST_HOST=windows, as tests/windows/run.sh sets it)";
    }
    CliTest::SetUp();
    const std::string dosdevices = wine_prefix() + "/dosdevices";
    struct stat st;
    if (stat(dosdevices.c_str(), &st) != 0) {
      // A first program run makes the prefix, with its dosdevices folder.
      cutpart({});
    }
    ASSERT_EQ(stat(dosdevices.c_str(), &st), 0) << "no Wine prefix at " << wine_prefix();
    // Other runs of these cases against the same prefix wait: A: and B: are shared.
    lock_ =
        open((wine_prefix() + "/partset-drives.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(lock_, 0) << std::strerror(errno);
    ASSERT_EQ(flock(lock_, LOCK_EX), 0) << std::strerror(errno);
    make_directory("driveA");
    make_directory("driveB");
    drive_a_ = std::make_unique<DriveMapping>(dosdevices, 'a', path("driveA"));
    drive_b_ = std::make_unique<DriveMapping>(dosdevices, 'b', path("driveB"));
  }

  void TearDown() override {
    drive_a_.reset();
    drive_b_.reset();
    if (lock_ >= 0) {
      close(lock_);
    }
    CliTest::TearDown();
  }

  void write_report() {
    source_ = pattern_bytes(kReportSize, 5);
    write_file("REPORT.TXT", source_);
  }

  // The bytes part `number` of the three-part set of REPORT.TXT holds.
  std::string expected_part(int number) const {
    return default_size_part("REPORT.TXT", source_, number, 3);
  }

  std::string source_;

 private:
  int lock_ = -1;
  std::unique_ptr<DriveMapping> drive_a_;
  std::unique_ptr<DriveMapping> drive_b_;
};

MOVES_NO_DATA("MappedDrives.*");

// Part 01 to A:, part 02 to A: again (Return), part 03 to B:\SETS.
TEST_F(MappedDrives, SplitterSpreadsTheSetOverBothDrives) {
  write_report();
  make_directory("driveB/SETS");

  RunResult r = cutpart({"-interactive", "REPORT.TXT"}, input_only("A:\n\nB:\\SETS\n"));

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288) + prompt("REPORT01.spt") + writing("A:REPORT01.spt") +
                           prompt("REPORT02.spt", "A:") + writing("A:REPORT02.spt") +
                           prompt("REPORT03.spt", "A:") + writing("B:\\SETS\\REPORT03.spt")));
  EXPECT_EQ(r.err, console(split_summary(30055, 3, "REPORT01.spt")));
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT", "driveA/", "driveB/"}));
  EXPECT_EQ(files("driveA"), (std::vector<std::string>{"REPORT01.spt", "REPORT02.spt"}));
  EXPECT_EQ(files("driveB/SETS"), (std::vector<std::string>{"REPORT03.spt"}));
  EXPECT_TRUE(read_file("driveA/REPORT01.spt") == expected_part(1)) << "part 01 differs";
  EXPECT_TRUE(read_file("driveA/REPORT02.spt") == expected_part(2)) << "part 02 differs";
  EXPECT_TRUE(read_file("driveB/SETS/REPORT03.spt") == expected_part(3)) << "part 03 differs";
}

// The set lies where the splitting run left it; the joiner starts at A:REPORT01.spt, keeps A:
// for part 02 (Return) and is sent to B:\SETS for part 03. The file is rebuilt in the current
// directory.
TEST_F(MappedDrives, JoinerReadsTheSetBackFromBothDrives) {
  source_ = pattern_bytes(kReportSize, 5);
  make_directory("driveB/SETS");
  write_file("driveA/REPORT01.spt", expected_part(1));
  write_file("driveA/REPORT02.spt", expected_part(2));
  write_file("driveB/SETS/REPORT03.spt", expected_part(3));

  RunResult r = sewpart({"-interactive", "A:REPORT01.spt"}, input_only("\nB:\\SETS\n"));

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("A:REPORT01.spt", 12267) +
                           prompt("REPORT02.spt", "A:") + reading("A:REPORT02.spt", 12271) +
                           prompt("REPORT03.spt", "A:") + reading("B:\\SETS\\REPORT03.spt", 5462)));
  EXPECT_EQ(r.err, console(join_summary(30000, "REPORT.TXT")));
  EXPECT_TRUE(read_file("REPORT.TXT") == source_) << "the rebuilt file differs from the source";
  EXPECT_EQ(files("driveA"), (std::vector<std::string>{"REPORT01.spt", "REPORT02.spt"}));
}

// -path A: puts every part in the root of A:, with the '\' the option adds.
TEST_F(MappedDrives, PathOptionWritesOntoTheDrivesRoot) {
  const std::string letter = pattern_bytes(24539, 7);
  write_file("LETTER.DOC", letter);

  RunResult r = cutpart({"-path", "A:", "LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288) + writing("A:\\LETTER01.spt") +
                           writing("A:\\LETTER02.spt") + writing("A:\\LETTER03.spt")));
  EXPECT_EQ(r.err, console(split_summary(24594, 3, "LETTER01.spt")));
  EXPECT_EQ(files("driveA"),
            (std::vector<std::string>{"LETTER01.spt", "LETTER02.spt", "LETTER03.spt"}));
  EXPECT_TRUE(read_file("driveA/LETTER01.spt") == letter_part(letter, 1)) << "part 01 differs";
  EXPECT_TRUE(read_file("driveA/LETTER02.spt") == letter_part(letter, 2)) << "part 02 differs";
  EXPECT_EQ(read_file("driveA/LETTER03.spt"), letter_part(letter, 3));
}

}  // namespace
}  // namespace cli
