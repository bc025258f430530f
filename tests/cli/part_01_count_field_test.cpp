// Part 01's count field, as the joiner and its -info report judge it: a set holds 1 to 32767
// parts, the count is judged as written, before the 16-bit reduction (65536 is not zero parts,
// nor 65537 one), and zeros alone are the mark of a split that did not finish. Every refusal
// comes before the first line of a report and before the output is touched: the output file
// keeps its contents and no file is created. Part 01 has the size a splitter gives it, so that
// the count field alone is at fault.
#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

const std::string kBelowOne =
    " parts, but a set holds at least 1; its header is damaged and the set cannot be joined.\n";
const std::string kAboveTheLargestSet =
    " parts, more than the 32767 a set can hold; it cannot be joined.\n";
const std::string kUnfinished = " is from a split that did not finish; cut the file again.\n";

struct CountFieldCase {
  const char* name;
  std::string count_field;
  std::string message;  // what follows "Fatal error, REPORT01.spt"
};

const CountFieldCase kRefusedCountFields[] = {
    // Read as less than one part.
    {"MinusOne", "-1", " announces -1" + kBelowOne},
    {"MinusTwo", "-2", " announces -2" + kBelowOne},
    {"Empty", "", " announces 0" + kBelowOne},
    {"NoDigits", "x", " announces 0" + kBelowOne},
    {"Minus65537WouldWrapToMinus1", "-65537", " announces -65537" + kBelowOne},
    // More parts than a set holds.
    {"OneMoreThanTheLargestSet", "32768", " announces 32768" + kAboveTheLargestSet},
    {"Of65535WouldWrapToMinus1", "65535", " announces 65535" + kAboveTheLargestSet},
    {"Of65536WouldWrapTo0", "65536", " announces 65536" + kAboveTheLargestSet},
    {"Of65537WouldWrapTo1", "65537", " announces 65537" + kAboveTheLargestSet},
    {"Of100000", "100000", " announces 100000" + kAboveTheLargestSet},
    // Zeros alone, as many as the count has digits: a split that did not finish.
    {"OneZero", "0", kUnfinished},
    {"TwoZeros", "00", kUnfinished},
};

class Part01CountField : public CliTest, public ::testing::WithParamInterface<CountFieldCase> {};

TEST_P(Part01CountField, IsRefusedByTheJoinAndTheReportAlike) {
  const CountFieldCase& c = GetParam();
  write_file("REPORT01.spt", filled_part(first_part_header("REPORT.TXT", c.count_field), "one,"));
  write_file("REPORT02.spt", later_part_header("REPORT.TXT", "02") + "two");
  write_file("REPORT.TXT", "older contents");

  for (const bool information : {false, true}) {
    SCOPED_TRACE(information ? "-info" : "joining");
    RunResult r = sewpart(with_info(information, {"REPORT01.spt"}));

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console("Fatal error, REPORT01.spt" + c.message));
    EXPECT_EQ(read_file("REPORT.TXT"), "older contents");
    EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT", "REPORT01.spt", "REPORT02.spt"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, Part01CountField, ::testing::ValuesIn(kRefusedCountFields),
                         CaseName());
MOVES_NO_DATA("Fields/Part01CountField.*");

}  // namespace
}  // namespace cli
