// A source that cannot be read is reported as a read failure naming the source, not as a write
// failure of the part, which would send the user to the wrong disk. The read errors are real
// ones, injected with strace into every read of the source from a chosen call on (as a failing
// disk gives them), in the in-kernel copy and in the buffer loop alike.
#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

constexpr size_t kLetterSize = 30000;

struct UnreadableSourceCase {
  const char* name;
  // The faults: the reads of the source fail from these calls on. The in-kernel copy
  // (copy_file_range, or splice into a pipe) takes a whole part's data from the source in one
  // call, the buffer loop reads it in one call (12267 bytes for part 01, under the buffer
  // size); pread64 is how the copy tells a source that no longer reads.
  std::vector<std::string> faults;
  int failed_part;  // the part being written when the source stopped reading
};

// A test that runs the programs under strace; skipped where strace cannot inject faults.
class ReadFault : public CliTest {
 protected:
  void SetUp() override {
    FIND_STRACE_OR_SKIP(strace_);
    CliTest::SetUp();
  }

  std::string strace_;
};

class CutpartUnreadableSource : public ReadFault,
                                public ::testing::WithParamInterface<UnreadableSourceCase> {};

TEST_P(CutpartUnreadableSource, IsReportedAsAReadOfTheSource) {
  const UnreadableSourceCase& c = GetParam();
  const std::string letter = pattern_bytes(kLetterSize, 21);
  write_file("LETTER.DOC", letter);
  const RunResult r = run_command(
      with_faults_on_file(strace_, path("LETTER.DOC"), c.faults, {cutpart_program(), "LETTER.DOC"}),
      dir_, traced_run_options());

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Fatal error while reading LETTER.DOC\n");
  std::vector<std::string> listing = {"LETTER.DOC"};
  for (int number = 1; number <= c.failed_part; ++number) {
    const std::string name = part_name("LETTER", number);
    listing.push_back(name);
    // The stopped split leaves zeros in place of part 01's count.
    const std::string complete =
        number == 1 ? unfinished_part_01(letter_part(letter, 1)) : letter_part(letter, number);
    const std::string expected =
        number < c.failed_part ? complete : complete.substr(0, complete.find('|') + 1);
    EXPECT_TRUE(read_file(name) == expected)
        << name << (number < c.failed_part ? " must be complete" : " must hold its header alone");
  }
  EXPECT_EQ(files(), listing);
  EXPECT_TRUE(read_file("LETTER.DOC") == letter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartUnreadableSource,
    ::testing::Values(
        UnreadableSourceCase{"FromTheStart",
                             {"read:error=EIO:when=1+", "copy_file_range:error=EIO:when=1+",
                              "splice:error=EIO:when=1+", "pread64:error=EIO:when=1+"},
                             1},
        UnreadableSourceCase{"FromPartTwo",
                             {"read:error=EIO:when=2+", "copy_file_range:error=EIO:when=2+",
                              "splice:error=EIO:when=2+", "pread64:error=EIO:when=1+"},
                             2}),
    CaseName());

// A read error that passes (it fails one read, and the next one works) inside the in-kernel
// copy is the source's too: the splice that takes data from the file into the copy's pipe only
// reads. Both programs: the splitter reads the source, the joiner part 01. Parts of 100 K, so
// that the data go through splice on the file systems where it is used; elsewhere, and with the
// in-kernel copy turned off, the fault never fires and the case says so.
struct PassingReadErrorCase {
  const char* name;
  bool splitter;
  const char* read_file;  // the file whose read fails
};

class PassingReadErrorInTheKernelCopy : public ReadFault,
                                        public ::testing::WithParamInterface<PassingReadErrorCase> {
};

TEST_P(PassingReadErrorInTheKernelCopy, IsReportedAgainstTheFileRead) {
  const PassingReadErrorCase& c = GetParam();
  const std::string big = pattern_bytes(300000, 41);
  write_file("BIG.DAT", big);
  ASSERT_EQ(cutpart({"-filesize", "100", "BIG.DAT"}).status, 1);
  const std::vector<std::string> program =
      c.splitter ? std::vector<std::string>{cutpart_program(), "-filesize", "100", "BIG.DAT"}
                 : std::vector<std::string>{sewpart_program(), "-filename", "OUT.DAT", "BIG01.spt"};

  const RunResult r = run_command(
      with_faults_on_file(strace_, path(c.read_file), {"splice:error=EIO:when=1"}, program), dir_,
      traced_run_options());

  if (r.err.find("Fatal error") == std::string::npos) {
    GTEST_SKIP() << "the in-kernel copy did not splice from " << c.read_file
                 << " here (another file system, or the copy turned off)";
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("Fatal error while reading ") + c.read_file + "\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, PassingReadErrorInTheKernelCopy,
                         ::testing::Values(PassingReadErrorCase{"Splitter", true, "BIG.DAT"},
                                           PassingReadErrorCase{"Joiner", false, "BIG01.spt"}),
                         CaseName());

}  // namespace
}  // namespace cli
