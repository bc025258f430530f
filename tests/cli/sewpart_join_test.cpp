// The joining run on sets it accepts: the worked example, the output file's name and place, the
// first part under another name, the header fields that are read loosely, and part data of
// sizes around the 32768-byte transfer buffer.
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

// The headers of the set stored as REPORT.TXT that most cases here join.
std::string first_header(const std::string& count) {
  return first_part_header("REPORT.TXT", count);
}

std::string later_header(const std::string& number) {
  return later_part_header("REPORT.TXT", number);
}

class SewpartJoin : public CliTest {
 protected:
  // A sound set of three small parts stored as REPORT.TXT. Parts 01 and 02 are 1024 bytes long,
  // as a splitter writes them at -filesize 1: part 01's header is 4 bytes longer than a
  // continuation header, so part 02 holds 4 data bytes more (1003 and 1007). Part 03, the last,
  // is shorter.
  static std::vector<std::string> three_parts() {
    return {filled_part(first_header("3"), "one,"), filled_part(later_header("02"), "and two,"),
            later_header("03") + "three"};
  }

  // Writes the set of three parts in `directory` (empty or ending with '/').
  void write_three_parts(const std::string& directory = "") {
    const std::vector<std::string> parts = three_parts();
    for (int number = 1; number <= 3; ++number) {
      write_file(directory + part_name("REPORT", number), parts[number - 1]);
    }
  }

  // What the set of three parts rebuilds: 2015 bytes.
  static std::string three_part_data() {
    std::string data;
    for (const std::string& part : three_parts()) {
      data += data_of(part);
    }
    return data;
  }

  static std::string three_part_progress(const std::string& directory) {
    return console(kUsingBuffer + reading(directory + "REPORT01.spt", 1003) +
                   reading(directory + "REPORT02.spt", 1007) +
                   reading(directory + "REPORT03.spt", 5));
  }
};

TEST_F(SewpartJoin, WorkedExampleRebuildsTheReport) {
  const std::string source = pattern_bytes(3000000, 5);
  write_file("REPORT.TXT", source);
  ASSERT_EQ(cutpart({"-filesize", "1420", "REPORT.TXT"}).status, 1);
  ASSERT_EQ(std::remove(path("REPORT.TXT").c_str()), 0);

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("REPORT01.spt", 1454059) +
                           reading("REPORT02.spt", 1454063) + reading("REPORT03.spt", 91878)));
  EXPECT_EQ(r.err, console(join_summary(3000000, "REPORT.TXT")));
  EXPECT_TRUE(read_file("REPORT.TXT") == source) << "the rebuilt report differs from the source";
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT", "REPORT01.spt", "REPORT02.spt",
                                               "REPORT03.spt"}));
}

TEST_F(SewpartJoin, FilenameNamesTheRebuiltFile) {
  write_three_parts();

  RunResult r = sewpart({"-filename", "NEW.TXT", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, three_part_progress(""));
  EXPECT_EQ(r.err, console(join_summary(2015, "NEW.TXT")));
  EXPECT_EQ(read_file("NEW.TXT"), three_part_data());
  EXPECT_FALSE(exists("REPORT.TXT"));
}

TEST_F(SewpartJoin, EmptyFilenameValueFallsBackToTheStoredName) {
  write_three_parts();

  RunResult r = sewpart({"-filename", "", "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, console(join_summary(2015, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), three_part_data());
}

TEST_F(SewpartJoin, ExistingOutputFileIsReplacedWhole) {
  write_three_parts();
  write_file("REPORT.TXT", std::string(100, 'x'));

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file("REPORT.TXT"), three_part_data());
}

// A -filename value with a directory is the user's own choice: used as given, with '\' turned
// into '/' only when the file is created; messages show it as typed.
class SewpartFilenameWithDirectory : public SewpartJoin,
                                     public ::testing::WithParamInterface<const char*> {};

TEST_P(SewpartFilenameWithDirectory, WritesIntoThatDirectory) {
  write_three_parts();
  make_directory("out");
  const std::string value = GetParam();

  RunResult r = sewpart({"-filename", value, "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, console(join_summary(2015, value)));
  EXPECT_EQ(read_file("out/NEW.TXT"), three_part_data());
  EXPECT_EQ(files("out"), (std::vector<std::string>{"NEW.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(Separators, SewpartFilenameWithDirectory,
                         ::testing::Values("out/NEW.TXT", "out\\NEW.TXT"), ReadableCaseName());

// Parts read from another directory: later parts are looked for there, the output goes to the
// current directory.
class SewpartPartsElsewhere : public SewpartJoin,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(SewpartPartsElsewhere, OutputGoesToTheCurrentDirectory) {
  make_directory("parts");
  write_three_parts("parts/");
  const std::string directory = GetParam();

  RunResult r = sewpart({directory + "REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, three_part_progress(directory));
  EXPECT_EQ(r.err, console(join_summary(2015, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), three_part_data());
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT", "parts/"}));
  EXPECT_EQ(files("parts"),
            (std::vector<std::string>{"REPORT01.spt", "REPORT02.spt", "REPORT03.spt"}));
}

INSTANTIATE_TEST_SUITE_P(Separators, SewpartPartsElsewhere,
                         ::testing::Values("parts/", "parts\\", "./parts/"), ReadableCaseName());

TEST_F(SewpartJoin, FirstPartUnderAnotherNameIsReadButNamedAsPart01) {
  const std::string part_01 = filled_part(first_header("2"), "from AB,");
  write_file("REPORTAB.spt", part_01);
  write_file("REPORT01.spt", filled_part(first_header("2"), "decoy that must not be read,"));
  write_file("REPORT02.spt", later_header("02") + "part two");

  RunResult r = sewpart({"REPORTAB.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            console(kUsingBuffer + reading("REPORT01.spt", 1003) + reading("REPORT02.spt", 8)));
  EXPECT_EQ(r.err, console(join_summary(1011, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), data_of(part_01) + "part two");
}

TEST_F(SewpartJoin, CountTwoOnASetOfThreeNeverLooksAtPart03) {
  const std::string part_01 = filled_part(first_header("2"), "one,");
  write_file("REPORT01.spt", part_01);
  write_file("REPORT02.spt", later_header("02") + "two");
  write_file("REPORT03.spt", "not a part at all");

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            console(kUsingBuffer + reading("REPORT01.spt", 1003) + reading("REPORT02.spt", 3)));
  EXPECT_EQ(r.err, console(join_summary(1006, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), data_of(part_01) + "two");
}

// Number fields that read as 2 by the decimal reading: the number is compared, not the text.
struct NumberFieldCase {
  const char* name;
  std::string number_field;
};

class SewpartNumberField : public SewpartJoin,
                           public ::testing::WithParamInterface<NumberFieldCase> {};

TEST_P(SewpartNumberField, IsAcceptedAsPart2) {
  // Part 01 is 1024 bytes long, so that part 02, the last, is never longer than part 01, even
  // with the longest number field.
  const std::string part_01 = filled_part(first_header("2"), "one,");
  write_file("REPORT01.spt", part_01);
  write_file("REPORT02.spt", later_header(GetParam().number_field) + "two");

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, console(join_summary(1006, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), data_of(part_01) + "two");
}

// "Sp:REPORT.TXT=" is 14 bytes and the bar 1: a number field of 285 bytes ends the header at
// its 300th byte, the last one the joiner reads.
const NumberFieldCase kNumberFieldCases[] = {
    {"TwoDigits", "02"},
    {"OneDigit", "2"},
    {"Plus", "+2"},
    {"TrailingText", "2x"},
    {"LeadingBlankAndTab", " \t2"},
    {"Low16BitsAre2", "65538"},
    {"HeaderEndsAtByte300", std::string(284, '0') + "2"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SewpartNumberField, ::testing::ValuesIn(kNumberFieldCases),
                         CaseName());

class SewpartReservedField : public SewpartJoin,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(SewpartReservedField, IsIgnored) {
  const std::string part_01 =
      filled_part("Split:REPORT.TXT=2=" + std::string(GetParam()) + "|", "one,");
  write_file("REPORT01.spt", part_01);
  write_file("REPORT02.spt", later_header("02") + "two");

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  const std::string data_01 = data_of(part_01);
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("REPORT01.spt", data_01.size()) +
                           reading("REPORT02.spt", 3)));
  EXPECT_EQ(read_file("REPORT.TXT"), data_01 + "two");
}

INSTANTIATE_TEST_SUITE_P(Values, SewpartReservedField,
                         ::testing::Values("1", "", "reserved", "0=0"), ReadableCaseName());

TEST_F(SewpartJoin, FirstPartHeaderEndingAtByte300IsAccepted) {
  // "Split:" 6 bytes, the name 289, "=2=0|" 5: 300 bytes.
  const std::string name(289, 'N');
  const std::string part_01 = filled_part(first_part_header(name, "2"), "one,");
  write_file("NN01.spt", part_01);
  write_file("NN02.spt", later_part_header(name, "02") + "two");

  RunResult r = sewpart({"-filename", "OUT.BIN", "NN01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("OUT.BIN"), data_of(part_01) + "two");
}

TEST_F(SewpartJoin, DataThatLooksLikeAHeaderIsCopiedAsData) {
  const std::string part_01 = filled_part(first_header("2"), "|Split:REPORT.TXT=9=0|");
  write_file("REPORT01.spt", part_01);
  write_file("REPORT02.spt", later_header("02") + "|Sp:REPORT.TXT=03|=");

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file("REPORT.TXT").substr(0, 23), "|Split:REPORT.TXT=9=0|.");
  EXPECT_EQ(read_file("REPORT.TXT"), data_of(part_01) + "|Sp:REPORT.TXT=03|=");
}

TEST_F(SewpartJoin, LastPartWithNoDataAddsNothing) {
  // A middle part is as long as part 01, at least 1024 bytes, and a header at most 300: only the
  // last part can hold no data.
  const std::string part_01 = filled_part(first_header("2"), "one,");
  write_file("REPORT01.spt", part_01);
  write_file("REPORT02.spt", later_header("02"));

  RunResult r = sewpart({"REPORT01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            console(kUsingBuffer + reading("REPORT01.spt", 1003) + reading("REPORT02.spt", 0)));
  EXPECT_EQ(r.err, console(join_summary(1003, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), data_of(part_01));
}

// A set of three parts for each size: the last part holds that many data bytes; parts 01 and
// 02 are the smallest whole number of K that holds a continuation part of that size, part 02
// with 4 data bytes more than part 01.
TEST_F(SewpartJoin, PartDataAroundTheTransferBufferSize) {
  for (const size_t size :
       {size_t{32767}, size_t{32768}, size_t{32769}, size_t{65536}, size_t{65537}, size_t{1}}) {
    SCOPED_TRACE(size);
    const size_t part_size = (size + later_header("03").size() + 1023) / 1024 * 1024;
    const size_t data_01 = part_size - first_header("3").size();
    const std::vector<size_t> sizes = {data_01, data_01 + 4, size};
    std::string expected;
    std::string progress = kUsingBuffer;
    for (size_t i = 0; i < sizes.size(); ++i) {
      const int number = static_cast<int>(i) + 1;
      const std::string data = pattern_bytes(sizes[i], static_cast<uint32_t>(size + i));
      const std::string header =
          i == 0 ? first_header("3") : later_header(part_number_field(number));
      write_file(part_name("REPORT", number), header + data);
      expected += data;
      progress += reading(part_name("REPORT", number), static_cast<int64_t>(sizes[i]));
    }

    RunResult r = sewpart({"REPORT01.spt"});

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(progress));
    EXPECT_EQ(r.err, console(join_summary(static_cast<int64_t>(expected.size()), "REPORT.TXT")));
    EXPECT_TRUE(read_file("REPORT.TXT") == expected) << "the rebuilt file differs";
  }
}

}  // namespace
}  // namespace cli
