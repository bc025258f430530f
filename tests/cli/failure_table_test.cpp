// The rows of the README's failure table that other files do not already prove, each made for
// real: a disk that fills at a chosen page is a small tmpfs mounted in a private mount namespace
// (as root), a tmpfs without a free inode refuses a new file, end of input comes at a prompt and
// a part is cut short. The program runs on the small disk; what it left there is copied out
// before the namespace, and the tmpfs with it, goes away.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

// Mounts a tmpfs with the options $1 on ./disk, runs the rest of the arguments in it, copies
// what stayed there to ./kept and ends with the program's status. 97: no tmpfs; 98: no copy.
constexpr const char* kSmallDiskScript =
    "mount -t tmpfs -o \"$1\" tmpfs disk || exit 97\n"
    "shift\n"
    "cd disk || exit 97\n"
    "\"$@\"\n"
    "status=$?\n"
    "cp -R . ../kept || exit 98\n"
    "exit $status\n";

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = directories.find(':', start);
    const std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) {
      return "";
    }
    start = end + 1;
  }
}

// Why a tmpfs cannot be mounted on `directory` in a private mount namespace; empty when it can.
std::string why_no_small_disk(const std::string& unshare, const std::string& directory) {
  if (testing_windows_build() || launcher_in_use()) {
    return "the programs run through a launcher; the small disk is made for the host's build";
  }
  if (const char* no_mounts = std::getenv("PARTSET_TEST_NO_MOUNTS");
      no_mounts != nullptr && *no_mounts != '\0') {
    return "PARTSET_TEST_NO_MOUNTS is set: no tmpfs is mounted (a package build, for example)";
  }
  if (geteuid() != 0) {
    return "mounting a tmpfs in a private mount namespace needs root";
  }
  if (unshare.empty()) {
    return "no unshare program on PATH";
  }
  RunResult probe = run(unshare,
                        {"-m", "--propagation", "private", "sh", "-c",
                         "mount -t tmpfs -o size=4k tmpfs \"$1\" && echo mounted", "sh", directory},
                        directory);
  if (probe.status != 0 || probe.out != "mounted\n") {
    return "a tmpfs cannot be mounted in a private mount namespace here: " + probe.err;
  }
  return "";
}

class SmallDisk : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    make_directory("disk");
    make_directory("kept");
    unshare_ = find_on_path("unshare");
    const std::string reason = why_no_small_disk(unshare_, path("disk"));
    if (!reason.empty()) {
      GTEST_SKIP() << reason;
    }
  }

  // Runs `program` with `arguments` in the directory disk, on a tmpfs mounted with
  // `mount_options`; the files it left there are in kept afterwards.
  RunResult run_on_small_disk(const std::string& mount_options, const std::string& program,
                              const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"-m",   "--propagation",  "private", "sh",
                                        "-c",   kSmallDiskScript, "sh",      mount_options,
                                        program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    RunResult r = run(unshare_, command, dir_);
    EXPECT_NE(r.status, 97) << "the tmpfs was not mounted: " << r.err;
    EXPECT_NE(r.status, 98) << "the files left on the tmpfs were not copied out: " << r.err;
    return r;
  }

  std::string unshare_;
};

// --- The splitter on a small disk ----------------------------------------------------------------

// LETTER.DOC of 28618 bytes at the default part size: parts of 12288, 12288 and 4097 bytes,
// that is 3 + 3 + 2 pages of 4 KiB, part 03 one byte into its second page.
constexpr size_t kLetterSize = 28618;

struct SplitCase {
  const char* name;
  const char* mount_options;
  int failed_part;           // 0: the run completes
  bool failed_part_created;  // false: the disk had no inode left for it
  size_t failed_part_kept;   // bytes of the failed part left on the disk
};

class SplitOnSmallDisk : public SmallDisk, public ::testing::WithParamInterface<SplitCase> {
 protected:
  void SetUp() override {
    SmallDisk::SetUp();
    letter_ = pattern_bytes(kLetterSize, 47);
  }

  std::string complete_part(int number) const { return letter_part(letter_, number); }

  // What part `number` holds when complete in a split that stopped: part 01 has zeros in place
  // of its count.
  std::string part_of_a_stopped_split(int number) const {
    return number == 1 ? unfinished_part_01(complete_part(1)) : complete_part(number);
  }

  static std::string output_up_to_part(int last_started) {
    std::string out = split_head(12288);
    for (int number = 1; number <= last_started; ++number) {
      out += writing(part_name("LETTER", number));
    }
    return console(out);
  }

  std::string letter_;
};

TEST_P(SplitOnSmallDisk, StopsAtTheFullPartAndKeepsTheEarlierOnes) {
  const SplitCase& c = GetParam();
  write_file("LETTER.DOC", letter_);

  RunResult r = run_on_small_disk(c.mount_options, cutpart_program(), {"../LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  const int last_part = c.failed_part == 0 ? 3 : c.failed_part;
  const int last_started = c.failed_part_created ? last_part : last_part - 1;
  EXPECT_EQ(r.out, output_up_to_part(last_started));
  if (c.failed_part == 0) {
    EXPECT_EQ(r.err, console(split_summary(28673, 3, "LETTER01.spt")));
  } else if (c.failed_part_created) {
    EXPECT_EQ(r.err, console("Fatal error while writing " + part_name("LETTER", last_part) + "\n"));
  } else {
    EXPECT_EQ(r.err,
              console("Fatal error opening " + part_name("LETTER", last_part) + " for output.\n"));
  }

  std::vector<std::string> expected_files;
  for (int number = 1; number <= last_started; ++number) {
    expected_files.push_back(part_name("LETTER", number));
  }
  EXPECT_EQ(files("kept"), expected_files);
  for (int number = 1; number < last_part; ++number) {
    const std::string expected =
        c.failed_part == 0 ? complete_part(number) : part_of_a_stopped_split(number);
    EXPECT_TRUE(read_file("kept/" + part_name("LETTER", number)) == expected)
        << "part " << number << " must be complete (part 01 of a stopped split with zeros in "
        << "place of its count)";
  }
  if (c.failed_part == 0) {
    EXPECT_TRUE(read_file("kept/LETTER03.spt") == complete_part(3));
  } else if (c.failed_part_created) {
    const std::string kept = read_file("kept/" + part_name("LETTER", last_part));
    EXPECT_EQ(kept.size(), c.failed_part_kept);
    EXPECT_TRUE(kept == part_of_a_stopped_split(last_part).substr(0, c.failed_part_kept))
        << "the failed part must hold exactly the bytes before the disk filled";
  }
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitOnSmallDisk,
    ::testing::Values(SplitCase{"FullInPartOne", "size=8k", 1, true, 8192},
                      SplitCase{"FullInTheMiddlePart", "size=20k", 2, true, 8192},
                      SplitCase{"FullBeforeTheLastPartsHeader", "size=24k", 3, true, 0},
                      // All but the very last byte of the set fits: the bytes a buffered writer
                      // would store only when the file is closed.
                      SplitCase{"FullAtTheLastByte", "size=28k", 3, true, 4096},
                      // The root directory takes one inode, parts 01 and 02 the other two.
                      SplitCase{"NoInodeLeftForPartThree", "size=64k,nr_inodes=3", 3, false, 0},
                      SplitCase{"RoomForExactlyTheSet", "size=32k", 0, true, 0}),
    CaseName());

// --- The joiner writing to a small disk ----------------------------------------------------------

// Parts of 90091, 90095 and 8231 data bytes (parts 01 and 02 both 90112 bytes long, 88 K, as a
// splitter writes them): a rebuilt file of 188417 bytes, 46 pages and one byte. The parts lie
// outside the small disk; the joiner runs in it and reads ../REPORT01.spt. The rebuilt file is
// written under a temporary name and takes the output name only once complete: a join that stops
// leaves the output name as it was, empty or holding an older REPORT.TXT (one page), and no
// temporary file.
constexpr size_t kReportSize = 188417;
const char kOlderReport[] = "an older version of the report\n";

struct JoinCase {
  const char* name;
  const char* mount_options;
  int failed_part;     // 0: the run completes; -1: the rebuilt file cannot be created
  bool older_on_disk;  // an older REPORT.TXT stands on the disk before the join
};

class JoinOnSmallDisk : public SmallDisk, public ::testing::WithParamInterface<JoinCase> {
 protected:
  void SetUp() override {
    SmallDisk::SetUp();
    report_ = pattern_bytes(kReportSize, 53);
    write_file("REPORT01.spt", "Split:REPORT.TXT=3=0|" + report_.substr(0, 90091));
    write_file("REPORT02.spt", "Sp:REPORT.TXT=02|" + report_.substr(90091, 90095));
    write_file("REPORT03.spt", "Sp:REPORT.TXT=03|" + report_.substr(180186));
  }

  static std::string output_up_to_part(int last_started) {
    const int64_t sizes[] = {90091, 90095, 8231};
    std::string out = kUsingBuffer;
    for (int number = 1; number <= last_started; ++number) {
      out += reading("../" + part_name("REPORT", number), sizes[number - 1]);
    }
    return console(out);
  }

  // The join on the small disk, after the older REPORT.TXT is written there when asked.
  RunResult join_on_small_disk(const JoinCase& c) {
    if (!c.older_on_disk) {
      return run_on_small_disk(c.mount_options, sewpart_program(), {"../REPORT01.spt"});
    }
    return run_on_small_disk(
        c.mount_options, "/bin/sh",
        {"-c", std::string("printf '") + kOlderReport + "' > REPORT.TXT && exec \"$0\" \"$@\"",
         sewpart_program(), "../REPORT01.spt"});
  }

  std::string report_;
};

TEST_P(JoinOnSmallDisk, StopsAndLeavesTheOutputNameAsItWas) {
  const JoinCase& c = GetParam();

  RunResult r = join_on_small_disk(c);

  if (c.failed_part == 0) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, output_up_to_part(3));
    EXPECT_EQ(r.err, console(join_summary(188417, "REPORT.TXT")));
  } else if (c.failed_part < 0) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, output_up_to_part(0));
    EXPECT_EQ(r.err, console("Fatal error opening REPORT.TXT for output.\n"));
  } else {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, output_up_to_part(c.failed_part));
    EXPECT_EQ(r.err, console("Fatal error while writing REPORT.TXT\n"));
  }
  if (c.failed_part == 0) {
    EXPECT_EQ(files("kept"), std::vector<std::string>{"REPORT.TXT"});
    EXPECT_TRUE(read_file("kept/REPORT.TXT") == report_) << "the rebuilt file differs";
  } else if (c.older_on_disk) {
    EXPECT_EQ(files("kept"), std::vector<std::string>{"REPORT.TXT"});
    EXPECT_EQ(read_file("kept/REPORT.TXT"), kOlderReport);
  } else {
    EXPECT_EQ(files("kept"), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinOnSmallDisk,
    ::testing::Values(JoinCase{"FullInPartOnesData", "size=64k", 1, false},
                      JoinCase{"FullInTheMiddlePart", "size=128k", 2, false},
                      JoinCase{"FullInTheLastPart", "size=180k", 3, false},
                      // All but the very last byte fits: the byte a buffered writer would store
                      // only when the file is closed.
                      JoinCase{"FullAtTheLastByte", "size=184k", 3, false},
                      JoinCase{"FullInTheMiddlePartOverAnOlderFile", "size=128k", 2, true},
                      // The older file and the rebuilt one stand side by side until the end: the
                      // disk must hold both.
                      JoinCase{"FullAtTheLastByteOverAnOlderFile", "size=188k", 3, true},
                      // The root directory takes the only inode.
                      JoinCase{"NoInodeLeftForTheOutput", "size=64k,nr_inodes=1", -1, false},
                      // The root directory and the older file take both inodes.
                      JoinCase{"NoInodeLeftBesideAnOlderFile", "size=256k,nr_inodes=2", -1, true},
                      JoinCase{"RoomForExactlyTheOutput", "size=188k", 0, false},
                      JoinCase{"RoomForTheOutputBesideAnOlderFile", "size=192k", 0, true}),
    CaseName());

// --- End of input at the prompt ------------------------------------------------------------------

class FailureTable : public CliTest {};

// The message in full, for both programs: the other dialogue tests check where the run stops.
TEST_F(FailureTable, EndOfInputAtThePromptNamesThePartAskedFor) {
  const std::string letter = pattern_bytes(30000, 3);
  write_file("LETTER.DOC", letter);

  RunResult split = cutpart({"-interactive", "LETTER.DOC"});

  EXPECT_EQ(split.status, 1);
  EXPECT_EQ(split.out, console(split_head(12288) + prompt("LETTER01.spt")));
  EXPECT_EQ(split.err, console("Fatal error, input ended before a path was given for "
                               "LETTER01.spt; answer each prompt, or run without -interactive.\n"));
  EXPECT_EQ(files(), std::vector<std::string>{"LETTER.DOC"});

  write_file("LETTER01.spt", "Split:LETTER.DOC=2=0|" + letter.substr(0, 20459));  // 20 K
  write_file("LETTER02.spt", "Sp:LETTER.DOC=02|" + letter.substr(20459));

  RunResult join = sewpart({"-interactive", "LETTER01.spt"});

  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.out,
            console(kUsingBuffer + reading("LETTER01.spt", 20459) + prompt("LETTER02.spt")));
  EXPECT_EQ(join.err, console("Fatal error, input ended before a path was given for "
                              "LETTER02.spt; answer each prompt, or run without -interactive.\n"));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter)
      << "the join stopped at a question replaced the file it would rebuild";
}

// --- A part cut short in its data ----------------------------------------------------------------

// A header holds no size, but every part but the last is as long as part 01: a middle part cut
// short after its header is refused by its size, in the report after its line, and by the join
// before the output file is created. The last part may be shorter than part 01, so a last part
// cut short still joins, and the rebuilt file is short by the bytes lost: only its size shows it.
TEST_F(FailureTable, PartCutShortInItsDataIsRefusedUnlessItIsTheLast) {
  const std::string report = pattern_bytes(25000, 5);
  write_file("REPORT01.spt", "Split:REPORT.TXT=3=0|" + report.substr(0, 10219));  // 10 K
  // Part 02 held 10223 data bytes, and so was as long as part 01; 4223 of them are lost.
  write_file("REPORT02.spt", "Sp:REPORT.TXT=02|" + report.substr(10219, 6000));
  write_file("REPORT03.spt", "Sp:REPORT.TXT=03|" + report.substr(20442));

  const std::string refusal =
      "Fatal error, part REPORT02.spt is 6017 bytes long where it should be 10240 bytes, the size "
      "of part 01; copy that part again from the set.\n";

  RunResult info = sewpart({"-info", "REPORT01.spt"});

  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.out,
            console(info_report("REPORT.TXT", {{"REPORT01.spt", 10219}, {"REPORT02.spt", 6000}})));
  EXPECT_EQ(info.err, console(refusal));

  RunResult join = sewpart({"REPORT01.spt"});

  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.out, console(kUsingBuffer));
  EXPECT_EQ(join.err, console(refusal));
  EXPECT_FALSE(exists("REPORT.TXT"));

  // Part 02 whole again; part 03 held 4558 data bytes, of which 2000 are lost.
  write_file("REPORT02.spt", "Sp:REPORT.TXT=02|" + report.substr(10219, 10223));
  write_file("REPORT03.spt", "Sp:REPORT.TXT=03|" + report.substr(20442, 2558));

  RunResult short_last_info = sewpart({"-info", "REPORT01.spt"});

  EXPECT_EQ(short_last_info.status, 0);
  EXPECT_EQ(short_last_info.out, console(info_report("REPORT.TXT", {{"REPORT01.spt", 10219},
                                                                    {"REPORT02.spt", 10223},
                                                                    {"REPORT03.spt", 2558}}) +
                                         info_total(23000, 3)));

  RunResult short_last_join = sewpart({"REPORT01.spt"});

  EXPECT_EQ(short_last_join.status, 0);
  EXPECT_EQ(short_last_join.err, console(join_summary(23000, "REPORT.TXT")));
  EXPECT_TRUE(read_file("REPORT.TXT") == report.substr(0, 23000))
      << "the rebuilt file must be the source less the bytes lost from the last part";
}

}  // namespace
}  // namespace cli
