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

class CutpartUnreadableSource : public CliTest,
                                public ::testing::WithParamInterface<UnreadableSourceCase> {
 protected:
  void SetUp() override {
    strace_ = strace_program(why_);
    if (strace_.empty()) {
      GTEST_SKIP() << why_;
    }
    CliTest::SetUp();
  }

  std::string strace_;
  std::string why_;
};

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

}  // namespace
}  // namespace cli
