// Sets past 99 parts at the scale of a test: part numbers from 100 on take three digits in the
// names, the headers and the prompts, and a split that stops there leaves a set that is refused.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

// LETTER.DOC at -filesize 1: 100 parts hold 100693 bytes, so 100694 bytes take 101 parts; the
// last holds one data byte.
constexpr size_t kHundredAndOnePartSource = 100694;

class ManyParts : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    source_ = pattern_bytes(kHundredAndOnePartSource, 29);
    write_file("LETTER.DOC", source_);
  }

  std::string source_;
};

// -interactive asks for every part, 100 and 101 too, in the split and in the join; Return
// keeps the current directory each time.
TEST_F(ManyParts, InteractiveRunsAskForEveryPart) {
  const std::string returns(101, '\n');
  RunOptions answers = input_only(returns);

  const RunResult split = cutpart({"-interactive", "-f", "1", "LETTER.DOC"}, answers);

  std::string split_out = split_head(1024);
  for (int number = 1; number <= 101; ++number) {
    split_out += prompt(part_name("LETTER", number)) + writing(part_name("LETTER", number));
  }
  EXPECT_EQ(split.status, 1) << split.err;
  EXPECT_EQ(split.out, console(split_out));
  EXPECT_EQ(read_file("LETTER101.spt"), "Sp:LETTER.DOC=101|" + source_.substr(source_.size() - 1));

  const RunResult join = sewpart({"-interactive", "-filename", "OUT.DOC", "LETTER01.spt"}, answers);

  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(occurrences(join.out, "Enter path for "), 100u);
  EXPECT_NE(join.out.find(console(prompt("LETTER101.spt") + reading("LETTER101.spt", 1))),
            std::string::npos);
  EXPECT_TRUE(read_file("OUT.DOC") == source_);
}

// A split that cannot create part 100 puts zeros back in part 01's three-digit count field:
// the set is refused as unfinished.
TEST_F(ManyParts, SplitStoppedAtPart100LeavesASetThatIsRefused) {
  make_directory("LETTER100.spt");

  const RunResult split = cutpart({"-f", "1", "LETTER.DOC"});

  ASSERT_EQ(split.status, 1);
  ASSERT_EQ(split.err, console("Fatal error opening LETTER100.spt for output.\n"));
  EXPECT_EQ(read_file("LETTER01.spt").substr(0, 23), "Split:LETTER.DOC=000=0|");
  for (const bool information : {false, true}) {
    SCOPED_TRACE(information ? "-info" : "joining");
    const RunResult r = sewpart(with_info(information, {"-filename", "OUT.DOC", "LETTER01.spt"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, console("Fatal error, LETTER01.spt is from a split that did not finish; cut "
                             "the file again.\n"));
    EXPECT_FALSE(exists("OUT.DOC"));
  }
}

}  // namespace
}  // namespace cli
