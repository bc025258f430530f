// The largest set a split writes: 32767 parts of 1 K, cut once for the whole binary from a
// source of 32909157 bytes (every part full). Each test reports, joins or damages that one set
// and puts it back as it was.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

constexpr int kLargestSet = 32767;
// REPORT.TXT at -filesize 1: part 01 carries 1024 - 25 bytes, parts 2 to 99 1024 - 17, parts
// 100 to 999 1024 - 18, parts 1000 to 9999 1024 - 19 and the rest 1024 - 20.
constexpr int64_t kSourceSize = 999 + 98 * 1007 + 900 * 1006 + 9000 * 1005 + 22768 * 1004;
// Fewer open files than a set of 32767 parts would need to hold them all, and more than a join
// that holds one part at a time needs.
constexpr int kOpenFilesLimit = 16;

int64_t data_size_of(int number) {
  if (number == 1) {
    return 999;
  }
  return 1024 - static_cast<int64_t>(3 + 10 + 1 + part_number_field(number).size() + 1);
}

class LargestSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = make_scratch_directory("partset-largest");
    source_ = pattern_bytes(static_cast<size_t>(kSourceSize), 7);
    FILE* file = std::fopen((dir_ + "/REPORT.TXT").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(source_.data(), 1, source_.size(), file), source_.size());
    ASSERT_EQ(std::fclose(file), 0);
    split_ = run(cutpart_program(), {"-checksum", "-filesize", "1", "REPORT.TXT"}, dir_);
    ASSERT_EQ(std::remove((dir_ + "/REPORT.TXT").c_str()), 0);
  }
  static void TearDownTestSuite() { remove_tree(dir_); }

  void TearDown() override { std::remove(path("OUT").c_str()); }

  static std::string path(const std::string& name) { return dir_ + "/" + name; }
  static bool exists(const std::string& name) { return access(path(name).c_str(), F_OK) == 0; }
  static void rename_file(const std::string& from, const std::string& to) {
    ASSERT_EQ(std::rename(path(from).c_str(), path(to).c_str()), 0) << from << " to " << to;
  }
  static void write_file(const std::string& name, const std::string& bytes) {
    FILE* file = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr) << name;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    ASSERT_EQ(std::fclose(file), 0);
  }

  static RunResult sewpart(const std::vector<std::string>& arguments) {
    RunOptions options;
    options.open_files_limit = kOpenFilesLimit;
    return run(sewpart_program(), arguments, dir_, options);
  }

  static std::string dir_;
  static std::string source_;
  static RunResult split_;
};

std::string LargestSet::dir_;
std::string LargestSet::source_;
RunResult LargestSet::split_;

TEST_F(LargestSet, SplitWritesEveryPartUnderItsNumber) {
  std::string out = split_head(1024);
  for (int number = 1; number <= kLargestSet; ++number) {
    out += writing(part_name("REPORT", number));
  }
  EXPECT_EQ(split_.status, 1);
  EXPECT_EQ(split_.out, console(out));
  EXPECT_EQ(split_.err, console("33553408 bytes written to 32767 files.\nChecksum list written to "
                                "REPORT.sha256\nUse : sewpart REPORT01.spt \nto restore file.\n"));
  const std::pair<int, std::string> headers[] = {
      {1, "Split:REPORT.TXT=32767=0|"}, {99, "Sp:REPORT.TXT=99|"},
      {100, "Sp:REPORT.TXT=100|"},      {9999, "Sp:REPORT.TXT=9999|"},
      {10000, "Sp:REPORT.TXT=10000|"},  {32767, "Sp:REPORT.TXT=32767|"}};
  for (const auto& [number, header] : headers) {
    const std::string part = read_whole_file(path(part_name("REPORT", number)));
    EXPECT_EQ(part.size(), 1024u) << number;
    EXPECT_EQ(part.substr(0, header.size()), header) << number;
  }
  EXPECT_FALSE(exists("REPORT32768.spt"));
  EXPECT_FALSE(exists("REPORT00100.spt"));
}

// The report and the join need one part open at a time, and take every part in order. The list
// is moved aside first: the report then shows no checksums.
TEST_F(LargestSet, ReportAndJoinTakeEveryPartWithFewOpenFiles) {
  rename_file("REPORT.sha256", "aside.sha256");
  std::vector<InfoLine> lines;
  std::string reading_lines = kUsingBuffer;
  for (int number = 1; number <= kLargestSet; ++number) {
    lines.push_back({part_name("REPORT", number), data_size_of(number)});
    reading_lines += reading(part_name("REPORT", number), data_size_of(number));
  }

  const auto start = std::chrono::steady_clock::now();
  const RunResult info = sewpart({"-info", "REPORT01.spt"});
  const auto took = std::chrono::steady_clock::now() - start;
  const RunResult join = sewpart({"-filename", "OUT", "REPORT01.spt"});
  rename_file("aside.sha256", "REPORT.sha256");

  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, console(info_report("REPORT.TXT", lines) + info_total(kSourceSize, 32767)));
  EXPECT_EQ(info.err, "");
  // A generous bound: the report reads 32767 headers, in well under a second on a quiet host.
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(join.out, console(reading_lines));
  EXPECT_EQ(join.err, console(join_summary(kSourceSize, "OUT")));
  EXPECT_TRUE(read_whole_file(path("OUT")) == source_) << "the rebuilt file differs";
}

// With its list: the join into a file checks the bytes it writes, one part open at a time; the
// join to standard output, which is written as it goes, checks every part against the list
// before it, a few at a time; the report checks every part and the rebuilt file.
TEST_F(LargestSet, JoinsAndReportsWithItsChecksumList) {
  const std::string checked =
      "Checked against the checksum list REPORT.sha256: every part and the rebuilt file match.\n";
  const RunResult join = sewpart({"-filename", "OUT", "REPORT01.spt"});
  const RunResult to_output = sewpart({"-filename", "/dev/stdout", "REPORT01.spt"});
  const RunResult info = sewpart({"-info", "REPORT01.spt"});

  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(occurrences(join.out, checked), 1u);
  EXPECT_TRUE(read_whole_file(path("OUT")) == source_) << "the rebuilt file differs";
  EXPECT_EQ(to_output.status, 0) << to_output.err;
  EXPECT_EQ(occurrences(to_output.err, checked), 1u);
  EXPECT_TRUE(to_output.out == source_) << "standard output differs from the source";
  EXPECT_EQ(info.status, 0) << info.err;
  // A line for each part and one for the rebuilt file.
  EXPECT_EQ(occurrences(info.out, ", checksum matches\n"), static_cast<size_t>(kLargestSet) + 1);
  EXPECT_EQ(occurrences(info.out, "    Rebuilt file REPORT.TXT, checksum matches\n"), 1u);
}

// A part of the large set missing, misnumbered, swapped or from another set: the report and the
// join refuse it in the joiner's words, and the join creates nothing.
struct FaultCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> renames;  // done, then undone in reverse
  std::string replaced_part;                                 // written over, then put back
  std::string replacement_header;
  std::string message;
};

class LargestSetFault : public LargestSet, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LargestSetFault, IsRefusedAndNothingIsCreated) {
  const FaultCase& c = GetParam();
  std::string original;
  for (const auto& [from, to] : c.renames) {
    rename_file(from, to);
  }
  if (!c.replaced_part.empty()) {
    original = read_whole_file(path(c.replaced_part));
    const size_t header_end = original.find('|') + 1;
    write_file(c.replaced_part, c.replacement_header + original.substr(header_end));
  }

  const RunResult join = sewpart({"-filename", "OUT", "REPORT01.spt"});
  const RunResult info = sewpart({"-info", "REPORT01.spt"});

  if (!c.replaced_part.empty()) {
    write_file(c.replaced_part, original);
  }
  for (auto rename = c.renames.rbegin(); rename != c.renames.rend(); ++rename) {
    rename_file(rename->second, rename->first);
  }
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.err, console(c.message));
  EXPECT_FALSE(exists("OUT"));
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, console(c.message));
}

const FaultCase kFaults[] = {
    {"Part100Missing",
     {{"REPORT100.spt", "aside"}},
     "",
     "",
     "Fatal error opening REPORT100.spt for input.\n"},
    {"Part32767Missing",
     {{"REPORT32767.spt", "aside"}},
     "",
     "",
     "Fatal error opening REPORT32767.spt for input.\n"},
    {"Part100Misnumbered",
     {},
     "REPORT100.spt",
     "Sp:REPORT.TXT=101|",
     "Fatal error, incorrect part.\n"},
    {"Part32767Misnumbered",
     {},
     "REPORT32767.spt",
     "Sp:REPORT.TXT=32766|",
     "Fatal error, incorrect part.\n"},
    {"Parts100And101Swapped",
     {{"REPORT100.spt", "aside"}, {"REPORT101.spt", "REPORT100.spt"}, {"aside", "REPORT101.spt"}},
     "",
     "",
     "Fatal error, incorrect part.\n"},
    {"Parts99And100Swapped",
     {{"REPORT99.spt", "aside"}, {"REPORT100.spt", "REPORT99.spt"}, {"aside", "REPORT100.spt"}},
     "",
     "",
     "Fatal error, incorrect part.\n"},
    {"Part32767FromAnotherSet",
     {},
     "REPORT32767.spt",
     "Sp:OTHER1.TXT=32767|",
     "Fatal error, split file REPORT32767.spt does not match.\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LargestSetFault, ::testing::ValuesIn(kFaults), CaseName());

// A part replaced, or grown, after its check and before its copy is never joined. The join
// checks every part before it writes its first reading line; its standard output, a pipe that
// this test stops reading after that line, holds it back some thousand parts later, long before
// the part changed here.
struct ChangeCase {
  const char* name;
  std::string part;
  bool replace;  // by a copy of itself (another file); else grown by a byte
};

class LargestSetChange : public LargestSet, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(LargestSetChange, IsRefusedWhenThePartIsOpenedAgain) {
  const ChangeCase& c = GetParam();
  const std::string original = read_whole_file(path(c.part));
  Process join(launch_command(sewpart_program(), {"-filename", "OUT", "REPORT01.spt"}), dir_, {});
  ASSERT_TRUE(join.started());
  const auto deadline = Process::Clock::now() + std::chrono::seconds(60);
  while (join.out().find("Reading data from") == std::string::npos && join.read_some(deadline)) {
  }
  ASSERT_NE(join.out().find("Reading data from"), std::string::npos) << join.err();
  if (c.replace) {
    write_file("copy", original);
    rename_file("copy", c.part);
  } else {
    write_file(c.part, original + "x");
  }

  const RunResult r = join.finish(deadline);
  write_file(c.part, original);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error, part " + c.part +
                           " was replaced or changed after it was checked; leave the parts as "
                           "they are while sewpart runs, and join them again.\n"));
  EXPECT_FALSE(exists("OUT"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LargestSetChange,
                         ::testing::Values(ChangeCase{"Part32767Replaced", "REPORT32767.spt", true},
                                           ChangeCase{"Part30000Grown", "REPORT30000.spt", false}),
                         CaseName());

}  // namespace
}  // namespace cli
