// The checksum list: cutpart -checksum writes LETTER.sha256 beside the set, sha256sum -c accepts
// it, and sewpart checks every part against it before the output is touched (three ways for
// every damaged set: a join onto an existing output file, a join without one, and -info).
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

constexpr size_t kLetterSize = 30000;
const char kListFirstLine[] =
    "# SHA-256 checksums of a part set written by cutpart: every part file, then the file that "
    "the set rebuilds.\n";
const std::vector<std::string> kSetFiles = {"LETTER.DOC", "LETTER.sha256", "LETTER01.spt",
                                            "LETTER02.spt", "LETTER03.spt"};

std::string checksum_split_summary(const std::string& list_path) {
  return "30055 bytes written to 3 files.\nChecksum list written to " + list_path +
         "\nUse : sewpart LETTER01.spt \nto restore file.\n";
}

std::string checked_line(const std::string& part_path, int64_t data_bytes) {
  std::string line = info_line(part_path, data_bytes);
  return line.insert(line.size() - 1, ", checksum matches");
}

std::string info_head_with_list() {
  return "\n\nInformation :\n\n    Output filename is LETTER.DOC\n"
         "    Checksum list is LETTER.sha256\n";
}

class ChecksumList : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    letter_ = pattern_bytes(kLetterSize, 7);
  }

  // Cuts LETTER.DOC (30000 bytes: three parts at the default size) with -checksum.
  void cut_letter_with_list() {
    write_file("LETTER.DOC", letter_);
    RunResult r = cutpart({"-checksum", "LETTER.DOC"});
    ASSERT_EQ(r.status, 1) << r.err;
    ASSERT_EQ(r.err, console(checksum_split_summary("LETTER.sha256")));
  }

  // Runs sha256sum -c in the test directory (skips where it is not installed).
  RunResult sha256sum_check(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/usr/bin/sha256sum", "-c"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command(command, dir_);
  }

  std::string letter_;
};

#define SKIP_WITHOUT_SHA256SUM()                                         \
  if (access("/usr/bin/sha256sum", X_OK) != 0) {                         \
    GTEST_SKIP() << "needs sha256sum (GNU coreutils) to check the list"; \
  }

TEST_F(ChecksumList, SplitWritesAListThatSha256sumAccepts) {
  SKIP_WITHOUT_SHA256SUM();
  write_file("LETTER.DOC", letter_);

  RunResult r = cutpart({"-ch", "LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288) + writing("LETTER01.spt") + writing("LETTER02.spt") +
                           writing("LETTER03.spt")));
  EXPECT_EQ(r.err, console(checksum_split_summary("LETTER.sha256")));
  EXPECT_EQ(files(), kSetFiles);
  const std::string list = read_file("LETTER.sha256");
  EXPECT_EQ(list.substr(0, sizeof kListFirstLine - 1), kListFirstLine);
  EXPECT_EQ(occurrences(list, "\n"), 6u) << list;  // two comments, three parts, the source

  RunResult check = sha256sum_check({"LETTER.sha256"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, "LETTER01.spt: OK\nLETTER02.spt: OK\nLETTER03.spt: OK\nLETTER.DOC: OK\n");

  // The same list checks the set alone, and a file rebuilt from it.
  ASSERT_EQ(unlink(path("LETTER.DOC").c_str()), 0);
  RunResult parts_only = sha256sum_check({"--ignore-missing", "LETTER.sha256"});
  EXPECT_EQ(parts_only.status, 0) << parts_only.out << parts_only.err;
  RunResult join = sewpart({"LETTER01.spt"});
  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_EQ(sha256sum_check({"--strict", "LETTER.sha256"}).status, 0);
}

TEST_F(ChecksumList, JoinOfASoundSetPrintsWhatAJoinWithoutAListPrints) {
  cut_letter_with_list();
  write_file("LETTER.DOC", "older contents");

  RunResult r = sewpart({"LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("LETTER01.spt", 12267) +
                           reading("LETTER02.spt", 12271) + reading("LETTER03.spt", 5462)));
  EXPECT_EQ(r.err, console(join_summary(30000, "LETTER.DOC")));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_) << "the rebuilt letter differs";
}

TEST_F(ChecksumList, InformationReportsEveryPartAsChecked) {
  cut_letter_with_list();

  RunResult r = sewpart({"-info", "LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, console(info_head_with_list() + checked_line("LETTER01.spt", 12267) +
                           checked_line("LETTER02.spt", 12271) +
                           checked_line("LETTER03.spt", 5462) + info_total(30000, 3)));
  EXPECT_EQ(r.err, "");
}

TEST_F(ChecksumList, InformationSaysWhenThereIsNoList) {
  cut_letter_with_list();
  ASSERT_EQ(unlink(path("LETTER.sha256").c_str()), 0);

  RunResult r = sewpart({"-info", "LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(occurrences(r.out,
                        "    No checksum list LETTER.sha256: the data of the parts are not "
                        "checked"),
            1u)
      << r.out;
  EXPECT_EQ(occurrences(r.out, "checksum matches"), 0u) << r.out;
}

// --- Damaged sets ---------------------------------------------------------------------------

// What a damaged set's -info report shows before its refusal: the parts that were checked, then
// the line of the refused part (without the word that it matches), if it was measured.
struct InfoBeforeRefusal {
  bool report_starts = true;  // false: the list itself is refused, before the run prints
  int parts_matching = 0;
  int64_t refused_part_bytes = -1;  // -1: the refused part has no line
};

struct ListDamage {
  const char* name;
  std::function<void(ChecksumList&)> damage;
  const char* message;
  InfoBeforeRefusal info;
};

// Helpers the damages use: a file of the test directory changed in place.
class DamagedSet : public ChecksumList, public ::testing::WithParamInterface<ListDamage> {
 public:
  void change(const std::string& name, const std::function<std::string(std::string)>& how) {
    write_file(name, how(read_file(name)));
  }
  // Part 02 of a set cut from other bytes of the same size: same header, same size.
  std::string part_02_of_another_letter() {
    make_directory("other");
    write_file("other/LETTER.DOC", pattern_bytes(kLetterSize, 8));
    run(cutpart_program(), {"LETTER.DOC"}, path("other"));
    return read_file("other/LETTER02.spt");
  }
  void remove(const std::string& name) { ASSERT_EQ(unlink(path(name).c_str()), 0); }
};

std::string with_byte_flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
  return bytes;
}

// The list without the line that names `name`.
std::string without_line_of(const std::string& list, const std::string& name) {
  const size_t at = list.find(" *" + name + "\n");
  const size_t start = list.rfind('\n', at) + 1;
  return list.substr(0, start) + list.substr(list.find('\n', at) + 1);
}

const char kPart02Differs[] =
    "Fatal error, part LETTER02.spt does not match its checksum in LETTER.sha256; copy that part "
    "again from the set.\n";

const ListDamage kListDamages[] = {
    {"ByteChangedInPart02",
     [](ChecksumList& t) {
       static_cast<DamagedSet&>(t).change("LETTER02.spt",
                                          [](std::string p) { return with_byte_flipped(p, 5000); });
     },
     kPart02Differs,
     {true, 1, 12271}},
    {"ByteChangedInPart01",
     [](ChecksumList& t) {
       static_cast<DamagedSet&>(t).change("LETTER01.spt",
                                          [](std::string p) { return with_byte_flipped(p, 100); });
     },
     "Fatal error, part LETTER01.spt does not match its checksum in LETTER.sha256; copy that "
     "part again from the set.\n",
     {true, 0, 12267}},
    {"LastPartCutShort",
     [](ChecksumList& t) {
       static_cast<DamagedSet&>(t).change("LETTER03.spt",
                                          [](std::string p) { return p.substr(0, 5000); });
     },
     "Fatal error, part LETTER03.spt does not match its checksum in LETTER.sha256; copy that "
     "part again from the set.\n",
     {true, 2, 5000 - 17}},
    {"Part02FromAnotherSetOfTheSameSize",
     [](ChecksumList& t) {
       DamagedSet& set = static_cast<DamagedSet&>(t);
       const std::string foreign = set.part_02_of_another_letter();
       set.change("LETTER02.spt", [&](std::string) { return foreign; });
     },
     kPart02Differs,
     {true, 1, 12271}},
    {"CountInPart01MadeTwo",
     [](ChecksumList& t) {
       static_cast<DamagedSet&>(t).change("LETTER01.spt", [](std::string p) {
         p[p.find("=3=") + 1] = '2';
         return p;
       });
     },
     "Fatal error, part LETTER01.spt does not match its checksum in LETTER.sha256; copy that "
     "part again from the set.\n",
     {true, 0, 12267}},
    {"Part02NotInTheList",
     [](ChecksumList& t) {
       static_cast<DamagedSet&>(t).change(
           "LETTER.sha256", [](std::string list) { return without_line_of(list, "LETTER02.spt"); });
     },
     "Fatal error, part LETTER02.spt is not in the checksum list LETTER.sha256; copy the list "
     "again from the set.\n",
     {true, 1, 12271}},
    {"Part03MissingOnDisk",
     [](ChecksumList& t) { static_cast<DamagedSet&>(t).remove("LETTER03.spt"); },
     "Fatal error opening LETTER03.spt for input.\n",
     {true, 2, -1}},
    {"ListNotOurs",
     [](ChecksumList& t) {
       // What sha256sum writes: a valid list, but not one the splitter wrote.
       static_cast<DamagedSet&>(t).change("LETTER.sha256", [](std::string list) {
         return list.substr(list.find("\n", sizeof kListFirstLine - 1) + 1);
       });
     },
     "Fatal error, LETTER.sha256 is not a checksum list written by cutpart; move it away to use "
     "the set without it.\n",
     {false, 0, -1}},
    {"ListCutShortInALine",
     [](ChecksumList& t) {
       static_cast<DamagedSet&>(t).change(
           "LETTER.sha256", [](std::string list) { return list.substr(0, list.size() - 20); });
     },
     "Fatal error, the checksum list LETTER.sha256 is damaged; copy it again from the set.\n",
     {false, 0, -1}},
    {"ListWithADigitChangedToUpperCase",
     [](ChecksumList& t) {
       static_cast<DamagedSet&>(t).change("LETTER.sha256", [](std::string list) {
         const size_t line = list.find(" *LETTER02.spt") - 64;
         for (size_t i = line; i < line + 64; ++i) {
           if (list[i] >= 'a' && list[i] <= 'f') {
             list[i] = static_cast<char>(list[i] - 'a' + 'A');
             break;
           }
         }
         return list;
       });
     },
     "Fatal error, the checksum list LETTER.sha256 is damaged; copy it again from the set.\n",
     {false, 0, -1}},
    {"ListNamesAPartTwice",
     [](ChecksumList& t) {
       static_cast<DamagedSet&>(t).change("LETTER.sha256", [](std::string list) {
         const size_t start = list.find(kListFirstLine) + sizeof kListFirstLine - 1;
         const size_t entries = list.find('\n', start) + 1;
         const std::string first_entry =
             list.substr(entries, list.find('\n', entries) + 1 - entries);
         return list + first_entry;
       });
     },
     "Fatal error, the checksum list LETTER.sha256 is damaged; copy it again from the set.\n",
     {false, 0, -1}},
};

TEST_P(DamagedSet, JoinOntoAnExistingFileLeavesEveryFileAsItWas) {
  cut_letter_with_list();
  GetParam().damage(*this);
  write_file("LETTER.DOC", "older contents");
  const std::vector<std::string> files_before = files();
  std::vector<std::string> contents_before;
  for (const std::string& name : files_before) {
    contents_before.push_back(read_file(name));
  }

  RunResult r = sewpart({"LETTER01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(GetParam().info.report_starts ? kUsingBuffer : ""));
  EXPECT_EQ(r.err, console(GetParam().message));
  ASSERT_EQ(files(), files_before);
  for (size_t i = 0; i < files_before.size(); ++i) {
    EXPECT_TRUE(read_file(files_before[i]) == contents_before[i]) << files_before[i] << " changed";
  }
}

TEST_P(DamagedSet, JoinWithoutAnOutputFileCreatesNone) {
  cut_letter_with_list();
  GetParam().damage(*this);
  remove("LETTER.DOC");
  const std::vector<std::string> files_before = files();

  RunResult r = sewpart({"LETTER01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console(GetParam().message));
  EXPECT_EQ(files(), files_before);
}

TEST_P(DamagedSet, InformationReportsThePartsCheckedUpToTheRefusal) {
  cut_letter_with_list();
  GetParam().damage(*this);
  const std::vector<std::string> files_before = files();
  const InfoBeforeRefusal& info = GetParam().info;
  const int64_t data[] = {12267, 12271, 5462};
  std::string expected;
  if (info.report_starts) {
    expected = info_head_with_list();
    for (int number = 1; number <= info.parts_matching; ++number) {
      expected += checked_line(part_name("LETTER", number), data[number - 1]);
    }
    if (info.refused_part_bytes >= 0) {
      expected += info_line(part_name("LETTER", info.parts_matching + 1), info.refused_part_bytes);
    }
  }

  RunResult r = sewpart({"-info", "LETTER01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(expected));
  EXPECT_EQ(r.err, console(GetParam().message));
  EXPECT_EQ(files(), files_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSet, ::testing::ValuesIn(kListDamages), CaseName());

// --- Where the list is written and looked for ------------------------------------------------

TEST_F(ChecksumList, InteractiveSplitPutsTheListBesideTheLastPart) {
  write_file("LETTER.DOC", letter_);
  make_directory("a");
  make_directory("b");
  RunOptions options;
  options.input = "a\n\nb\n";

  RunResult r = cutpart({"-interactive", "-checksum", "LETTER.DOC"}, options);

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, console(checksum_split_summary("b\\LETTER.sha256")));
  EXPECT_EQ(files("a"), (std::vector<std::string>{"LETTER01.spt", "LETTER02.spt"}));
  EXPECT_EQ(files("b"), (std::vector<std::string>{"LETTER.sha256", "LETTER03.spt"}));
}

// The joiner looks for the list beside part 01 only and asks nothing for it: a list kept with
// a later disk is not used, and the set joins as one without a list.
TEST_F(ChecksumList, InteractiveJoinUsesOnlyAListBesidePart01) {
  write_file("LETTER.DOC", letter_);
  make_directory("a");
  make_directory("b");
  RunOptions split_answers;
  split_answers.input = "a\n\nb\n";
  ASSERT_EQ(cutpart({"-interactive", "-checksum", "LETTER.DOC"}, split_answers).status, 1);
  remove_tree(path("LETTER.DOC"));
  write_file("b/LETTER03.spt", with_byte_flipped(read_file("b/LETTER03.spt"), 100));
  RunOptions join_answers;
  join_answers.input = "\nb\n";

  RunResult elsewhere = sewpart({"-interactive", "a\\LETTER01.spt"}, join_answers);

  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(elsewhere.err, console(join_summary(30000, "LETTER.DOC")));

  // Beside part 01, the list is used, and the changed part is refused when its answer comes.
  write_file("a/LETTER.sha256", read_file("b/LETTER.sha256"));
  remove_tree(path("LETTER.DOC"));
  RunResult beside = sewpart({"-interactive", "a\\LETTER01.spt"}, join_answers);

  EXPECT_EQ(beside.status, 1);
  EXPECT_EQ(beside.err, console("Fatal error, part b\\LETTER03.spt does not match its checksum "
                                "in a\\LETTER.sha256; copy that part again from the set.\n"));
}

TEST_F(ChecksumList, ASourceUnderTheListsNameIsRefusedBeforeAnyPart) {
  write_file("LETTER.sha256", letter_);

  RunResult r = cutpart({"-checksum", "LETTER.sha256"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error, checksum list LETTER.sha256 would overwrite the file "
                           "being split; rename the file or write the parts elsewhere with "
                           "-path.\n"));
  EXPECT_EQ(files(), std::vector<std::string>{"LETTER.sha256"});
  EXPECT_EQ(read_file("LETTER.sha256"), letter_);
}

TEST_F(ChecksumList, AListNameLinkedToAPartIsRefusedBeforeAnyPart) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "needs POSIX links";
  }
  write_file("LETTER.DOC", letter_);
  write_file("LETTER02.spt", "an earlier part");
  ASSERT_EQ(symlink("LETTER02.spt", path("LETTER.sha256").c_str()), 0);

  RunResult r = cutpart({"-checksum", "LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error, checksum list LETTER.sha256 and part file LETTER02.spt "
                           "are one file (a link joins the names); remove the link or write the "
                           "parts elsewhere.\n"));
  EXPECT_EQ(read_file("LETTER02.spt"), "an earlier part");
  EXPECT_FALSE(exists("LETTER01.spt"));
}

// A split that fails halfway writes no list: the parts hashed so far are let go with the run.
TEST_F(ChecksumList, ASplitThatFailsHalfwayLeavesNoList) {
  write_file("LETTER.DOC", letter_);
  make_directory("LETTER02.spt");  // part 02 cannot be created

  RunResult r = cutpart({"-checksum", "LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error opening LETTER02.spt for output.\n"));
  EXPECT_FALSE(exists("LETTER.sha256"));
  EXPECT_FALSE(exists("LETTER.sha256.tmp"));
}

// The list takes its place by a rename once it is written; where it cannot, the split fails and
// leaves no list, nor its temporary file.
TEST_F(ChecksumList, AListThatCannotTakeItsPlaceFailsTheSplit) {
  write_file("LETTER.DOC", letter_);
  make_directory("LETTER.sha256");
  write_file("LETTER.sha256/keep", "");

  RunResult r = cutpart({"-checksum", "LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error while writing LETTER.sha256\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER.sha256/", "LETTER01.spt",
                                               "LETTER02.spt", "LETTER03.spt"}));
}

}  // namespace
}  // namespace cli
