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

const char kCheckedLine[] =
    "Checked against the checksum list LETTER.sha256: every part and the rebuilt file match.\n";

std::string letter_reading_lines() {
  return kUsingBuffer + reading("LETTER01.spt", 12267) + reading("LETTER02.spt", 12271) +
         reading("LETTER03.spt", 5462);
}

// A join that used the list says so in one line after its reading lines.
TEST_F(ChecksumList, JoinOfASoundSetSaysWhatWasChecked) {
  cut_letter_with_list();
  write_file("LETTER.DOC", "older contents");

  RunResult r = sewpart({"LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, console(letter_reading_lines() + kCheckedLine));
  EXPECT_EQ(r.err, console(join_summary(30000, "LETTER.DOC")));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_) << "the rebuilt letter differs";
}

TEST_F(ChecksumList, InformationReportsEveryPartAsChecked) {
  cut_letter_with_list();

  RunResult r = sewpart({"-info", "LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            console(info_head_with_list() + checked_line("LETTER01.spt", 12267) +
                    checked_line("LETTER02.spt", 12271) + checked_line("LETTER03.spt", 5462) +
                    "    Rebuilt file LETTER.DOC, checksum matches\n" + info_total(30000, 3)));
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

// What a damaged set's runs show before their refusal. The -info report goes on past a part
// that does not match its checksum, so that every part's verdict is seen.
struct ShownBeforeRefusal {
  bool report_starts = true;  // false: the list itself is refused, before the run prints
  // The join reads and writes every part before the digests are judged: its reading lines.
  bool join_reads_every_part = true;
  // One letter per line of the -info report: 'm' checksum matches, 'x' it does not.
  std::string info_parts;
  char info_rebuilt = 0;               // the rebuilt file's line: 'm', 'x', or none (0) when the
                                       // report stops before it
  int64_t part_03_bytes = 5462;        // as the report measures it
  const char* info_message = nullptr;  // when the report's refusals differ from the join's
};

struct ListDamage {
  const char* name;
  std::function<void(ChecksumList&)> damage;
  const char* message;
  ShownBeforeRefusal shown;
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
  // The list of LETTER.DOC cut again from other bytes: it names the same files.
  std::string list_of_another_split() {
    make_directory("again");
    write_file("again/LETTER.DOC", pattern_bytes(kLetterSize, 9));
    run(cutpart_program(), {"-checksum", "LETTER.DOC"}, path("again"));
    return read_file("again/LETTER.sha256");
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

// The list with the digest on the line that names `name` changed in its last digit only.
std::string with_last_digit_changed(std::string list, const std::string& name) {
  const size_t last_digit = list.find(" *" + name + "\n") - 1;
  list[last_digit] = list[last_digit] == '0' ? '1' : '0';
  return list;
}

DamagedSet& damaged(ChecksumList& t) {
  return static_cast<DamagedSet&>(t);
}

const char kListDamaged[] =
    "Fatal error, the checksum list LETTER.sha256 is damaged; copy it again from the set.\n";

const ListDamage kListDamages[] = {
    {"ByteChangedInPart02",
     [](ChecksumList& t) {
       damaged(t).change("LETTER02.spt", [](std::string p) { return with_byte_flipped(p, 5000); });
     },
     kPart02Differs,
     {true, true, "mxm", 'x'}},
    {"ByteChangedInPart01",
     [](ChecksumList& t) {
       damaged(t).change("LETTER01.spt", [](std::string p) { return with_byte_flipped(p, 100); });
     },
     "Fatal error, part LETTER01.spt does not match its checksum in LETTER.sha256; copy that "
     "part again from the set.\n",
     {true, true, "xmm", 'x'}},
    {"LastPartCutShort",
     [](ChecksumList& t) {
       damaged(t).change("LETTER03.spt", [](std::string p) { return p.substr(0, 5000); });
     },
     "Fatal error, part LETTER03.spt does not match its checksum in LETTER.sha256; copy that "
     "part again from the set.\n",
     {true, true, "mmx", 'x', 5000 - 17}},
    {"Part02FromAnotherSetOfTheSameSize",
     [](ChecksumList& t) {
       const std::string foreign = damaged(t).part_02_of_another_letter();
       damaged(t).change("LETTER02.spt", [&](std::string) { return foreign; });
     },
     kPart02Differs,
     {true, true, "mxm", 'x'}},
    {"CountInPart01MadeTwo",
     [](ChecksumList& t) {
       damaged(t).change("LETTER01.spt", [](std::string p) {
         p[p.find("=3=") + 1] = '2';
         return p;
       });
     },
     "Fatal error, part LETTER01.spt does not match its checksum in LETTER.sha256; copy that "
     "part again from the set.\n",
     {true, true, "xm", 'x'}},
    {"Part02NotInTheList",
     [](ChecksumList& t) {
       damaged(t).change("LETTER.sha256",
                         [](std::string list) { return without_line_of(list, "LETTER02.spt"); });
     },
     "Fatal error, part LETTER02.spt is not in the checksum list LETTER.sha256; copy the list "
     "again from the set.\n",
     {true, true, "mxm", 'm'}},
    // Only the second half of the digest differs: the whole digest is compared.
    {"DigestOfPart02ChangedInItsLastDigit",
     [](ChecksumList& t) {
       damaged(t).change("LETTER.sha256", [](std::string list) {
         return with_last_digit_changed(list, "LETTER02.spt");
       });
     },
     kPart02Differs,
     {true, true, "mxm", 'm'}},
    // Every part matches, but the list's line for the rebuilt file does not: the rebuilt file is
    // judged too, and thrown away.
    {"DigestOfTheRebuiltFileChanged",
     [](ChecksumList& t) {
       damaged(t).change("LETTER.sha256", [](std::string list) {
         return with_last_digit_changed(list, "LETTER.DOC");
       });
     },
     "Fatal error, the rebuilt file LETTER.DOC does not match its checksum in LETTER.sha256, "
     "although every part does; copy the list again from the set and join again.\n",
     {true, true, "mmm", 'x'}},
    {"LineOfTheRebuiltFileRemoved",
     [](ChecksumList& t) {
       damaged(t).change("LETTER.sha256",
                         [](std::string list) { return without_line_of(list, "LETTER.DOC"); });
     },
     "Fatal error, the checksum list LETTER.sha256 has no line for the rebuilt file LETTER.DOC; "
     "copy the list again from the set.\n",
     {false, false, "", 0}},
    // A list left by another split of a file of the same name: no part matches it, and it is the
    // list that is blamed, not part 01.
    {"ListOfAnotherSplit",
     [](ChecksumList& t) {
       const std::string other = damaged(t).list_of_another_split();
       damaged(t).change("LETTER.sha256", [&](std::string) { return other; });
     },
     "Fatal error, no part of the set matches the checksum list LETTER.sha256: it is from another "
     "split of LETTER.DOC; move the list away to join the set without it.\n",
     {true, true, "xxx", 'x', 5462,
      "Fatal error, part LETTER01.spt does not match its checksum in LETTER.sha256; copy that "
      "part again from the set.\n"
      "Fatal error, part LETTER02.spt does not match its checksum in LETTER.sha256; copy that "
      "part again from the set.\n"
      "Fatal error, part LETTER03.spt does not match its checksum in LETTER.sha256; copy that "
      "part again from the set.\n"
      "Fatal error, no part of the set matches the checksum list LETTER.sha256: it is from "
      "another split of LETTER.DOC; move the list away to join the set without it.\n"}},
    {"ListOfAnotherFile",
     [](ChecksumList& t) {
       damaged(t).change("LETTER.sha256", [](std::string list) {
         const size_t at = list.rfind(" *LETTER.DOC\n");
         return list.replace(at, 13, " *MEMO.DOC\n");
       });
     },
     "Fatal error, the checksum list LETTER.sha256 is not this set's: it rebuilds MEMO.DOC, and "
     "LETTER01.spt rebuilds LETTER.DOC; move the list away to join the set without it.\n",
     {false, false, "", 0}},
    {"Part03MissingOnDisk",
     [](ChecksumList& t) { damaged(t).remove("LETTER03.spt"); },
     "Fatal error opening LETTER03.spt for input.\n",
     {true, false, "mm", 0}},
    {"ListNotOurs",
     [](ChecksumList& t) {
       // What sha256sum writes: a valid list, but not one the splitter wrote.
       damaged(t).change("LETTER.sha256", [](std::string list) {
         return list.substr(list.find("\n", sizeof kListFirstLine - 1) + 1);
       });
     },
     "Fatal error, LETTER.sha256 is not a checksum list written by cutpart; move it away to use "
     "the set without it.\n",
     {false, false, "", 0}},
    {"ListWithAByteOrderMark",
     [](ChecksumList& t) {
       damaged(t).change("LETTER.sha256", [](std::string list) { return "\xEF\xBB\xBF" + list; });
     },
     "Fatal error, the checksum list LETTER.sha256 begins with a byte-order mark (an editor saved "
     "it so), which sha256sum does not read either; save it as plain text without the mark, or "
     "copy it again from the set.\n",
     {false, false, "", 0}},
    {"ListCutShortInALine",
     [](ChecksumList& t) {
       damaged(t).change("LETTER.sha256",
                         [](std::string list) { return list.substr(0, list.size() - 20); });
     },
     kListDamaged,
     {false, false, "", 0}},
    {"ListNamesAPartTwice",
     [](ChecksumList& t) {
       damaged(t).change("LETTER.sha256", [](std::string list) {
         const size_t start = list.find(kListFirstLine) + sizeof kListFirstLine - 1;
         const size_t entries = list.find('\n', start) + 1;
         const std::string first_entry =
             list.substr(entries, list.find('\n', entries) + 1 - entries);
         return list + first_entry;
       });
     },
     kListDamaged,
     {false, false, "", 0}},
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

  const ShownBeforeRefusal& shown = GetParam().shown;
  std::string reading_lines;
  if (shown.join_reads_every_part) {
    const int64_t data[] = {12267, 12271, shown.part_03_bytes};
    for (size_t number = 1; number <= shown.info_parts.size(); ++number) {
      reading_lines += reading(part_name("LETTER", static_cast<int>(number)), data[number - 1]);
    }
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(shown.report_starts ? kUsingBuffer + reading_lines : ""));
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

TEST_P(DamagedSet, InformationReportsEveryVerdict) {
  cut_letter_with_list();
  GetParam().damage(*this);
  const std::vector<std::string> files_before = files();
  const ShownBeforeRefusal& shown = GetParam().shown;
  const int64_t data[] = {12267, 12271, shown.part_03_bytes};
  std::string expected;
  if (shown.report_starts) {
    expected = info_head_with_list();
    int64_t total = 0;
    for (size_t number = 1; number <= shown.info_parts.size(); ++number) {
      const std::string part = part_name("LETTER", static_cast<int>(number));
      const int64_t bytes = data[number - 1];
      expected +=
          shown.info_parts[number - 1] == 'm' ? checked_line(part, bytes) : info_line(part, bytes);
      total += bytes;
    }
    if (shown.info_rebuilt != 0) {
      expected += std::string("    Rebuilt file LETTER.DOC") +
                  (shown.info_rebuilt == 'm' ? ", checksum matches" : "") + "\n" +
                  info_total(total, static_cast<int>(shown.info_parts.size()));
    }
  }

  RunResult r = sewpart({"-info", "LETTER01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(expected));
  EXPECT_EQ(r.err, console(shown.info_message ? shown.info_message : GetParam().message));
  EXPECT_EQ(files(), files_before);
}

// sha256sum reads upper-case digits and an empty line at the end of a list: so does the joiner.
TEST_F(ChecksumList, AListInUpperCaseWithAnEmptyLastLineIsUsed) {
  cut_letter_with_list();
  std::string list = read_file("LETTER.sha256");
  for (size_t at = list.find('\n', sizeof kListFirstLine) + 1; at < list.size(); ++at) {
    if (list[at] >= 'a' && list[at] <= 'f') {
      list[at] = static_cast<char>(list[at] - 'a' + 'A');
    }
  }
  write_file("LETTER.sha256", list + "\n");
  ASSERT_NE(read_file("LETTER.sha256").find("LETTER.DOC"), std::string::npos);
  write_file("LETTER02.spt", with_byte_flipped(read_file("LETTER02.spt"), 5000));

  RunResult damaged_join = sewpart({"LETTER01.spt"});
  EXPECT_EQ(damaged_join.status, 1);
  EXPECT_EQ(damaged_join.err, console(kPart02Differs));

  write_file("LETTER02.spt", with_byte_flipped(read_file("LETTER02.spt"), 5000));
  ASSERT_EQ(unlink(path("LETTER.DOC").c_str()), 0);
  RunResult r = sewpart({"LETTER01.spt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, console(letter_reading_lines() + kCheckedLine));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_) << "the rebuilt letter differs";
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

// The list travels with its set: after an interactive split it is on the last disk, and the
// joiner finds it there, judging the parts copied before it by the digests of the bytes written.
TEST_F(ChecksumList, InteractiveJoinFindsTheListBesideALaterPart) {
  write_file("LETTER.DOC", letter_);
  make_directory("a");
  make_directory("b");
  RunOptions split_answers;
  split_answers.input = "a\n\nb\n";
  ASSERT_EQ(cutpart({"-interactive", "-checksum", "LETTER.DOC"}, split_answers).status, 1);
  remove_tree(path("LETTER.DOC"));
  RunOptions join_answers;
  join_answers.input = "\nb\n";

  RunResult sound = sewpart({"-interactive", "a\\LETTER01.spt"}, join_answers);

  EXPECT_EQ(sound.status, 0) << sound.err;
  EXPECT_EQ(
      occurrences(sound.out, console("Checked against the checksum list b\\LETTER.sha256: every "
                                     "part and the rebuilt file match.\n")),
      1u)
      << sound.out;
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);

  // Parts 01 and 02, copied before the list was found, are judged all the same; each refusal
  // names the part in the directory it was read from.
  remove_tree(path("LETTER.DOC"));
  for (const char* part : {"a/LETTER01.spt", "a/LETTER02.spt", "b/LETTER03.spt"}) {
    const std::string sound_part = read_file(part);
    write_file(part, with_byte_flipped(sound_part, 100));
    RunResult damaged = sewpart({"-interactive", "a\\LETTER01.spt"}, join_answers);
    write_file(part, sound_part);

    std::string shown = part;
    shown[1] = '\\';
    EXPECT_EQ(damaged.status, 1) << part;
    EXPECT_EQ(damaged.err, console("Fatal error, part " + shown +
                                   " does not match its checksum in b\\LETTER.sha256; copy that "
                                   "part again from the set.\n"));
    EXPECT_EQ(files(), (std::vector<std::string>{"a/", "b/"})) << part;
  }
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
  // Part 01 has its zeros back: the set of a split that failed does not join.
  RunResult join = sewpart({"-info", "LETTER01.spt"});
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.err, console("Fatal error, LETTER01.spt is from a split that did not finish; "
                              "cut the file again.\n"));
}

// A temporary list left by a stopped split is found before any part is written.
TEST_F(ChecksumList, ALeftoverTemporaryListIsFoundBeforeAnyPart) {
  write_file("LETTER.DOC", letter_);
  write_file("LETTER.sha256.tmp", "left behind");

  RunResult r = cutpart({"-checksum", "LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error, LETTER.sha256.tmp stands where the checksum list is "
                           "written, left by a split that was stopped; remove it and split "
                           "again.\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER.sha256.tmp"}));
}

// The list's last line names the file the set rebuilds as part 01 stores it, not as the source
// was given on the command line.
TEST_F(ChecksumList, TheListNamesTheRebuiltFileByItsStoredName) {
  make_directory("in");
  write_file("in/LETTER.DOC", letter_);

  ASSERT_EQ(cutpart({"-checksum", "in/LETTER.DOC"}).status, 1);

  const std::string list = read_file("LETTER.sha256");
  EXPECT_EQ(list.substr(list.size() - 13), " *LETTER.DOC\n") << list;
  RunResult join = sewpart({"LETTER01.spt"});
  EXPECT_EQ(join.status, 0) << join.err;
}

// A source named like its set's list (LETTER.sha256 gives the list LETTER.sha256) would be
// rebuilt over the list: the splitter refuses it, and the joiner refuses to write over a list.
TEST_F(ChecksumList, NoFileIsRebuiltOverItsOwnList) {
  make_directory("out");
  write_file("LETTER.sha256", letter_);

  RunResult split = cutpart({"-checksum", "-path", "out", "LETTER.sha256"});

  EXPECT_EQ(split.status, 1);
  EXPECT_EQ(split.err, console("Fatal error, the checksum list of the set would have the name of "
                               "the file it rebuilds, LETTER.sha256; rename the file to another "
                               "extension and split it again.\n"));
  EXPECT_EQ(files("out"), std::vector<std::string>{});

  cut_letter_with_list();
  const std::string list = read_file("LETTER.sha256");
  RunResult join = sewpart({"-filename", "LETTER.sha256", "LETTER01.spt"});
  EXPECT_EQ(join.status, 1);
  EXPECT_EQ(join.err, console("Fatal error, output file LETTER.sha256 is the set's checksum list "
                              "LETTER.sha256; name another output file with -filename.\n"));
  EXPECT_EQ(read_file("LETTER.sha256"), list);
}

// The joiner reads a list as long as that of the largest set could be: room for the comment
// lines, a line for each of 32767 parts under the longest part names (15 bytes, every byte
// escaped), one for each of 99 recovery files (12 bytes, every byte escaped) and one for the
// longest stored name (300 bytes, every byte escaped). One byte more is not a list the splitter
// writes.
constexpr size_t kLongestList = 1024 + 32767 * (1 + 64 + 2 + 2 * 15 + 1) +
                                99 * (1 + 64 + 2 + 2 * 12 + 1) + (1 + 64 + 2 + 2 * 300 + 1);

TEST_F(ChecksumList, AListOfTheLongestLengthIsRead) {
  cut_letter_with_list();
  const std::string list = read_file("LETTER.sha256");
  const size_t first_line_end = list.find('\n') + 1;
  for (size_t length : {kLongestList, kLongestList + 1}) {
    const std::string padding = "#" + std::string(length - list.size() - 2, 'x') + "\n";
    write_file("LETTER.sha256",
               list.substr(0, first_line_end) + padding + list.substr(first_line_end));
    ASSERT_EQ(read_file("LETTER.sha256").size(), length);

    RunResult r = sewpart({"-info", "LETTER01.spt"});

    if (length == kLongestList) {
      EXPECT_EQ(r.status, 0) << r.err;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, console(kListDamaged));
    }
  }
}

// --- A list left by an earlier split -----------------------------------------------------------

// A split replaces the parts of an earlier set of the same name, so it removes that set's list,
// which would make the joiner refuse the new parts; a file of that name that is not a list is
// left alone.
TEST_F(ChecksumList, ASplitRemovesTheListOfAnEarlierSetOfItsName) {
  cut_letter_with_list();
  letter_ = pattern_bytes(kLetterSize, 11);
  write_file("LETTER.DOC", letter_);

  RunResult r = cutpart({"LETTER.DOC"});

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            console(split_head(12288) +
                    "Removed LETTER.sha256, the checksum list of an earlier split of this "
                    "name.\n" +
                    writing("LETTER01.spt") + writing("LETTER02.spt") + writing("LETTER03.spt")));
  EXPECT_FALSE(exists("LETTER.sha256"));
  ASSERT_EQ(unlink(path("LETTER.DOC").c_str()), 0);
  RunResult join = sewpart({"LETTER01.spt"});
  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);

  write_file("LETTER.sha256", "notes of my own\n");
  ASSERT_EQ(cutpart({"LETTER.DOC"}).status, 1);
  EXPECT_EQ(read_file("LETTER.sha256"), "notes of my own\n");
}

// After an interactive split the list is on the last disk: a list of an earlier set on another
// disk of the set is removed, and the set joins from its disks.
TEST_F(ChecksumList, AnInteractiveSplitRemovesAnEarlierListOnAnyOfItsDisks) {
  write_file("LETTER.DOC", pattern_bytes(kLetterSize, 12));
  make_directory("a");
  make_directory("b");
  RunOptions answers;
  answers.input = "a\n\nb\n";
  ASSERT_EQ(cutpart({"-interactive", "-checksum", "LETTER.DOC"}, answers).status, 1);
  ASSERT_EQ(rename(path("b/LETTER.sha256").c_str(), path("a/LETTER.sha256").c_str()), 0);
  write_file("LETTER.DOC", letter_);

  RunResult r = cutpart({"-interactive", "-checksum", "LETTER.DOC"}, answers);

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(occurrences(r.out, console("Removed a\\LETTER.sha256, the checksum list of an "
                                       "earlier split of this name.\n")),
            1u)
      << r.out;
  EXPECT_EQ(files("a"), (std::vector<std::string>{"LETTER01.spt", "LETTER02.spt"}));
  ASSERT_EQ(unlink(path("LETTER.DOC").c_str()), 0);
  RunOptions join_answers;
  join_answers.input = "\nb\n";
  RunResult join = sewpart({"-interactive", "a\\LETTER01.spt"}, join_answers);
  EXPECT_EQ(join.status, 0) << join.err;
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

}  // namespace
}  // namespace cli
