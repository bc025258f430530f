// Recovery files: cutpart -recovery N writes REPORT.rec01 ... beside the checksum list, and
// sewpart rebuilds any N lost or damaged parts from them (the list there or lost), refuses a
// set with more, and never uses a damaged recovery file.
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"

namespace cli {
namespace {

// REPORT.TXT of 4700 bytes at -filesize 1: parts 01 to 04 of 1024 bytes, part 05 of 693.
constexpr size_t kReportSize = 4700;
// Part 01 holds 1003 bytes of the report after a 21-byte header and the later full parts 1007
// after 17 bytes, so four parts take 1003 + 3 x 1007 = 4024 bytes. The 676 left over plus 17 of
// header make part 05's 693. Many expected texts below carry these numbers, so the report's size
// cannot change alone.
constexpr int kParts = 5;
const char kPartSize[] = "1024";

// Recovery files are numbered in two digits, 01 to 99.
std::string recovery_name(int index) {
  return std::string("REPORT.rec") + (index < 10 ? "0" : "") + std::to_string(index);
}

// The files of the set as the split leaves them, by name.
std::vector<std::string> set_file_names(int recovery_count) {
  // The names serve to copy a set file by file, so their order is free, unlike the lists compared
  // with files(). REPORT.TXT is left out because cut_report has removed it by then.
  std::vector<std::string> names = {"REPORT.sha256"};
  for (int index = 1; index <= recovery_count; ++index) {
    names.push_back(recovery_name(index));
  }
  for (int number = 1; number <= kParts; ++number) {
    names.push_back(part_name("REPORT", number));
  }
  return names;
}

// How a file of the set is lost.
enum class Loss { removed, byte_changed, cut_short };

// Gives each test a report and the steps of a typical case: cut_report makes a set in a directory
// of its own, lose harms files in it, and join_in runs the joiner there. File names passed to lose
// include the set's directory, while the programs run inside that directory and see bare names.
class RecoveryFiles : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    report_ = pattern_bytes(kReportSize, 29);
  }

  // Cuts REPORT.TXT in `directory` (made here) with -recovery `count`, then moves the source
  // away, so that a join there must rebuild it.
  void cut_report(const std::string& directory, int count, const std::string& option = "-re") {
    make_directory(directory);
    write_file(directory + "/REPORT.TXT", report_);
    // The split runs inside the directory, so the names it stores and prints carry no path. The
    // default option is the short form of -recovery; some tests pass the long form.
    RunResult r = run(cutpart_program(), {"-fi", "1", option, std::to_string(count), "REPORT.TXT"},
                      path(directory));
    // A finished split exits with 1, and so does a refused one, so a test that must tell them
    // apart has to look at the messages or the files as well.
    ASSERT_EQ(r.status, 1) << r.err;
    // With the source gone, a REPORT.TXT found after a join can only be the joiner's work.
    ASSERT_EQ(unlink(path(directory + "/REPORT.TXT").c_str()), 0);
  }

  // The ASSERT macros return from the function they stand in, so this helper and cut_report must
  // stay void, and a failure here does not by itself end the calling test.
  void lose(const std::string& name, Loss loss) {
    switch (loss) {
      case Loss::removed:
        ASSERT_EQ(unlink(path(name).c_str()), 0) << name;
        return;
      case Loss::byte_changed: {
        std::string bytes = read_file(name);
        // Flipping one bit always changes the byte and keeps the file's length, so only a checksum
        // can tell. The middle lies past the header: byte 512 of a 1024-byte part, or byte 649 of
        // the 1298 in a recovery file of the five-part set, whose payload starts at 242. The file
        // must not be empty.
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
        write_file(name, bytes);
        return;
      }
      case Loss::cut_short: {
        const std::string bytes = read_file(name);
        // One byte less is the smallest loss of length: a full part becomes 1023 bytes, the number
        // the report on a damaged set shows.
        write_file(name, bytes.substr(0, bytes.size() - 1));
        return;
      }
    }
  }

  RunResult join_in(const std::string& directory, const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = options;
    arguments.push_back("REPORT01.spt");
    return run(sewpart_program(), arguments, path(directory));
  }

  // What the next cut_report will split. A test that wants another report assigns it before the
  // cut, and one that cuts two different sets must remember which contents this holds at the end.
  std::string report_;
};

TEST_F(RecoveryFiles, SplitWritesThemBesideTheListWhichSha256sumAccepts) {
  if (access("/usr/bin/sha256sum", X_OK) != 0) {
    GTEST_SKIP() << "needs sha256sum (GNU coreutils) to check the list";
  }
  // The source is written here rather than by cut_report, because the list names REPORT.TXT too
  // and sha256sum needs it in place.
  write_file("REPORT.TXT", report_);

  RunResult r = cutpart({"-fi", "1", "-re", "2", "REPORT.TXT"});

  EXPECT_EQ(r.status, 1);
  // The bytes written count the part files with their headers: 4 x 1024 + 693 = 4789. The list and
  // the recovery files are not included.
  EXPECT_EQ(r.err, console("4789 bytes written to 5 files.\n"
                           "Checksum list written to REPORT.sha256\n"
                           "Recovery files written to REPORT.rec01 to REPORT.rec02\n"
                           "Use : sewpart REPORT01.spt \nto restore file.\n"));
  const std::string first = read_file("REPORT.rec01");
  const std::string line =
      "Recovery:1|REPORT.TXT|parts=5|size=1024|last=693|count=2|index=1|code=cauchy-gf8|\n";
  EXPECT_EQ(first.substr(0, line.size()), line);
  // After the header line come 32 bytes for each of the five parts, the length of a SHA-256
  // digest, then a payload as long as a full part, then 32 bytes more. With a header of 82 bytes
  // that is 82 + 160 + 1024 + 32 = 1298.
  EXPECT_EQ(first.size(), line.size() + 5 * 32 + 1024 + 32);
  EXPECT_EQ(read_file("REPORT05.spt").size(), 693u);
  EXPECT_NE(read_file("REPORT.rec02").find("|index=2|"), std::string::npos);
  const std::string list = read_file("REPORT.sha256");
  // The asterisk before a name is sha256sum's mark for a file read in binary mode, so this counts
  // lines of the list and not mere mentions of the name.
  EXPECT_EQ(occurrences(list, " *REPORT.rec0"), 2u) << list;
  RunResult check = run_command({"/usr/bin/sha256sum", "-c", "REPORT.sha256"}, dir_);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // Eight files are checked: the report itself, five parts and two recovery files.
  EXPECT_EQ(occurrences(check.out, ": OK\n"), 8u) << check.out;
}

TEST_F(RecoveryFiles, RecoveryFileOneIsTheXorOfThePaddedParts) {
  cut_report("set", 1);
  // Starting from zeros also supplies the padding: part 05 changes only the first 693 bytes, and
  // the other 331 stay as the four full parts left them.
  std::string expected(1024, '\0');
  for (int number = 1; number <= kParts; ++number) {
    const std::string part = read_file("set/" + part_name("REPORT", number));
    for (size_t i = 0; i < part.size(); ++i) {
      expected[i] = static_cast<char>(expected[i] ^ part[i]);
    }
  }
  const std::string file = read_file("set/REPORT.rec01");
  // The first newline ends the header line, and the 5 x 32 bytes for the parts follow it. The
  // search must take the first newline, since the binary data behind it may hold others.
  const size_t payload = file.find('\n') + 1 + kParts * 32;
  EXPECT_EQ(file.substr(payload, 1024), expected);
}

TEST_F(RecoveryFiles, CountOutsideOneToNinetyNineIsRefused) {
  write_file("REPORT.TXT", report_);
  // The values just outside both ends of the range, then a negative number, a word and an empty
  // argument; all get the same refusal.
  for (const char* value : {"0", "100", "-1", "two", ""}) {
    RunResult r = cutpart({"-recovery", value, "REPORT.TXT"});
    EXPECT_EQ(r.status, 1) << value;
    // Position 0 means that the refusal is the first thing printed; the usage text behind it is
    // not compared in full.
    EXPECT_EQ(r.err.find(console("Fatal error, -recovery takes a number of recovery files; give "
                                 "one from 1 to 99.\n\n\n\nUsage : ")),
              0u)
        << value << r.err;
  }
  // An option that ends the command line has no value at all, which is a different message from a
  // value out of range.
  RunResult r = cutpart({"-fi", "1", "-recovery"});
  EXPECT_EQ(r.err.find(console("Recovery count required\n\n\n\nUsage : ")), 0u) << r.err;
  // Checked once after all the refused runs: none of them may have left a part, a list or a
  // recovery file.
  EXPECT_EQ(files(), std::vector<std::string>{"REPORT.TXT"});
}

// Every pattern of up to two lost files among the five parts and two recovery files, each lost
// by removal, by a changed byte or cut short, with the checksum list there and lost: the join
// rebuilds the report whole, saying which parts it rebuilt.
TEST_F(RecoveryFiles, EveryLossOfUpToTwoFilesIsRepaired) {
  // The set is cut once and copied for each case, so every case starts from the same bytes and no
  // loss carries over to the next.
  cut_report("set", 2);
  const std::vector<std::string> names = {part_name("REPORT", 1), part_name("REPORT", 2),
                                          part_name("REPORT", 3), part_name("REPORT", 4),
                                          part_name("REPORT", 5), recovery_name(1),
                                          recovery_name(2)};
  int case_number = 0;
  for (const bool list_lost : {false, true}) {
    for (const Loss loss : {Loss::removed, Loss::byte_changed, Loss::cut_short}) {
      // Indexes 7 and 8 lie past the seven names and stand for no loss. The pair (2, 5) loses two
      // files, (2, 7) and (2, 8) lose one, and (7, 8) loses none. That makes 36 pairs, and with
      // three kinds of loss and the list there or lost, 216 joins.
      for (size_t a = 0; a <= names.size(); ++a) {
        for (size_t b = a + 1; b <= names.size() + 1; ++b) {
          const std::string copy = "case" + std::to_string(++case_number);
          make_directory(copy);
          for (const std::string& name : set_file_names(2)) {
            write_file(copy + "/" + name, read_file("set/" + name));
          }
          std::vector<std::string> lost;
          for (const size_t index : {a, b}) {
            if (index < names.size()) {
              lose(copy + "/" + names[index], loss);
              lost.push_back(names[index]);
            }
          }
          if (list_lost) {
            // The list is removed whatever kind of loss the case is about, since the question here
            // is only whether the join manages without it.
            lose(copy + "/REPORT.sha256", Loss::removed);
          }
          const std::string what = copy + " list lost " + std::to_string(list_lost) + ", lost " +
                                   (lost.empty() ? "" : lost[0]) +
                                   (lost.size() > 1 ? " " + lost[1] : "");

          RunResult r = join_in(copy);

          ASSERT_EQ(r.status, 0) << what << "\n" << r.out << r.err;
          EXPECT_EQ(read_file(copy + "/REPORT.TXT"), report_) << what;
          for (const std::string& name : lost) {
            // A lost recovery file is not rebuilt, so its name must not appear in such a line,
            // while a lost part must be named exactly once.
            const bool is_part = name.find(".spt") != std::string::npos;
            EXPECT_EQ(occurrences(r.out, "Rebuilt " + name + " from "), is_part ? 1u : 0u)
                << what << "\n"
                << r.out;
          }
          for (const std::string& name : files(copy)) {
            // The joiner's own copies of rebuilt parts have names that start with this, so finding
            // one means that the join did not clean up.
            EXPECT_EQ(name.find("sewpart-"), std::string::npos) << what << ": " << name;
          }
        }
      }
    }
  }
}

TEST_F(RecoveryFiles, JoinTellsWhatItRebuiltFromWhich) {
  cut_report("set", 2);
  // The parts are lost in the order 05, 02, yet the messages below must follow the order of the
  // set.
  lose("set/REPORT05.spt", Loss::removed);
  lose("set/REPORT02.spt", Loss::byte_changed);

  RunResult r = join_in("set");

  EXPECT_EQ(r.status, 0) << r.err;
  // Both rebuilt parts name both recovery files, because two unknown parts take two of them. The
  // sizes read are the report's bytes without the headers, and they add up to 4700.
  EXPECT_EQ(r.out, console("Part REPORT02.spt does not match its checksum\n"
                           "Part REPORT05.spt is missing\n"
                           "Rebuilt REPORT02.spt from REPORT.rec01, REPORT.rec02\n"
                           "Rebuilt REPORT05.spt from REPORT.rec01, REPORT.rec02\n" +
                           std::string(kUsingBuffer) + reading("REPORT01.spt", 1003) +
                           reading("REPORT02.spt", 1007) + reading("REPORT03.spt", 1007) +
                           reading("REPORT04.spt", 1007) + reading("REPORT05.spt", 676) +
                           "Checked against the checksum list REPORT.sha256: every part and the "
                           "rebuilt file match.\n"));
  EXPECT_EQ(r.err, console(join_summary(kReportSize, "REPORT.TXT")));
  // REPORT05.spt is still absent: a plain join rebuilds parts for its own use and does not add
  // them to the set. Writing them back takes -repair.
  EXPECT_EQ(files("set"), std::vector<std::string>({"REPORT.TXT", "REPORT.rec01", "REPORT.rec02",
                                                    "REPORT.sha256", "REPORT01.spt", "REPORT02.spt",
                                                    "REPORT03.spt", "REPORT04.spt"}));
}

// Where the join makes its own copies of the rebuilt parts: in the output file's directory, as
// the rebuilt file; for standard output, in the current directory or else in the system's
// temporary directory. The parts are joined from a directory where no copy may be created (its
// openat there fails as on a read-only disk): the join succeeds all the same when the output
// goes elsewhere, leaving no copy behind, and fails only when the output goes there too.
struct ScratchPlace {
  const char* name;
  const char* output;  // the -filename given, from the set's directory; empty for none
  // The exit status the join must end with: 0 when its copies and output have a place to go, 1
  // when they do not.
  int status;
};

TEST_F(RecoveryFiles, RebuiltPartsAreCopiedWhereTheOutputGoesNotIntoTheCurrentDirectory) {
  std::string strace;
  FIND_STRACE_OR_SKIP(strace);
  const ScratchPlace places[] = {
      {"an output in another directory", "../out/REPORT.TXT", 0},
      {"standard output: the temporary directory", "/dev/stdout", 0},
      {"the stored name, in the current directory", "", 1},
  };
  make_directory("out");
  make_directory("tmp");
  for (const ScratchPlace& place : places) {
    // The place's index in the array gives each case its own set. This needs the loop variable to
    // be a reference, since the address of a copy would lie outside the array.
    const std::string set = std::string("set-") + std::to_string(&place - places);
    cut_report(set, 1);
    lose(set + "/REPORT03.spt", Loss::removed);
    // Taken after the loss, so the comparison after the join shows both that no copy was left and
    // that the lost part was not put back. It holds for the failing case too, where no REPORT.TXT
    // may appear either.
    const std::vector<std::string> before = files(set);
    RunOptions options = traced_run_options();
    // Points the temporary directory at one that belongs to the test, so that its listing can show
    // whether a copy was left there.
    options.environment.push_back("TMPDIR=" + path("tmp"));
    std::vector<std::string> command = {sewpart_program(), "REPORT01.spt"};
    if (*place.output != '\0') {
      // The option goes right after the program's path and before the part's name.
      command.insert(command.begin() + 1, {"-filename", place.output});
    }

    // The path as the join opens it in the current directory: strace matches it as written.
    RunResult r = run_command(
        with_faults_on_file(strace, "sewpart-REPORT03.spt.tmp", {"openat:error=EROFS"}, command),
        path(set), options);

    EXPECT_EQ(r.status, place.status) << place.name << ": " << r.err;
    EXPECT_EQ(files(set), before) << place.name;
    EXPECT_EQ(files("tmp"), std::vector<std::string>()) << place.name;
    if (place.status != 0) {
      EXPECT_EQ(r.err, console("Fatal error opening sewpart-REPORT03.spt.tmp for output.\n"))
          << place.name;
      continue;
    }
    const bool to_standard_output = std::string(place.output) == "/dev/stdout";
    // For standard output the captured bytes must be the report and nothing else, so a message of
    // the join mixed into them would fail here.
    EXPECT_EQ(to_standard_output ? r.out : read_file("out/REPORT.TXT"), report_) << place.name;
    EXPECT_EQ(files("out"), to_standard_output ? std::vector<std::string>()
                                               : std::vector<std::string>({"REPORT.TXT"}))
        << place.name;
    // The next case expects an empty directory. The result is not checked, because the run to
    // standard output leaves nothing to remove.
    unlink(path("out/REPORT.TXT").c_str());
  }
}

TEST_F(RecoveryFiles, OneLossMoreThanTheRecoveryFilesIsRefusedWithTheCountNeeded) {
  cut_report("set", 2);
  lose("set/REPORT01.spt", Loss::removed);
  lose("set/REPORT03.spt", Loss::cut_short);
  // Of two recovery files one is now unusable, against two bad parts, so the refusal must ask for
  // 2 - 1 = 1 more.
  lose("set/REPORT.rec02", Loss::byte_changed);

  RunResult r = join_in("set");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console("Recovery file REPORT.rec02 is damaged (its checksum does not "
                           "match); it is not used\n"
                           "Part REPORT01.spt is missing\n"
                           "Part REPORT03.spt is not 1024 bytes long\n"));
  EXPECT_EQ(r.err, console("Fatal error, 2 parts of the set are missing or damaged and 1 "
                           "recovery files are usable; 1 more recovery files of the set, or "
                           "copies of the bad parts, are needed to rebuild it.\n"));
  EXPECT_FALSE(exists("set/REPORT.TXT"));
}

TEST_F(RecoveryFiles, DamagedOrForeignRecoveryFileIsNeverUsed) {
  cut_report("set", 3);
  // From here on report_ is the other set's report, which can differ from the first one at byte
  // 100 alone. Names, sizes and counts are the same in both sets, so the header line cannot tell
  // their recovery files apart.
  report_[100] = 'x';
  cut_report("other", 3);
  lose("set/REPORT.rec01", Loss::byte_changed);
  // This file is whole in itself but made from other contents, so the join must reject it as
  // foreign and not as damaged. With the list removed below, the list cannot help it decide.
  write_file("set/REPORT.rec02", read_file("other/REPORT.rec02"));
  lose("set/REPORT04.spt", Loss::removed);
  lose("set/REPORT.sha256", Loss::removed);

  RunResult r = join_in("set");

  EXPECT_EQ(r.status, 0) << r.err;
  // Only what is said before the joining starts is compared: two files rejected, each for its own
  // reason, and the third enough for the one missing part.
  EXPECT_EQ(r.out.substr(0, r.out.find(console(kUsingBuffer))),
            console("Recovery file REPORT.rec01 is damaged (its checksum does not match); it is "
                    "not used\n"
                    "Recovery file REPORT.rec02 belongs to another set; it is not used\n"
                    "Part REPORT04.spt is missing\n"
                    "Rebuilt REPORT04.spt from REPORT.rec03\n"));
  std::string original = report_;
  original[100] = read_file("set/REPORT.TXT")[100];
  EXPECT_EQ(read_file("set/REPORT.TXT"), original);
}

TEST_F(RecoveryFiles, RecoveryFileWithAForeignHeaderIsNeverUsed) {
  cut_report("set", 2);
  std::string file = read_file("set/REPORT.rec01");
  // The new text is as long as the old and still reads as a valid header, so it is the file's
  // checksum that must reveal the change: the checksum covers the header too.
  file.replace(file.find("last=693"), 8, "last=692");
  write_file("set/REPORT.rec01", file);
  // This one starts like a recovery file but has no readable fields, which is reported as a bad
  // header and not as a bad checksum.
  write_file("set/REPORT.rec02", "Recovery:1|broken\n");
  lose("set/REPORT03.spt", Loss::removed);

  RunResult r = join_in("set");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console("Recovery file REPORT.rec01 is damaged (its checksum does not match); "
                           "it is not used\n"
                           "Recovery file REPORT.rec02 is damaged (its header does not read); "
                           "it is not used\n" +
                           std::string(kUsingBuffer)));
  // With no usable recovery file at all, the join does not refuse with a count of files needed. It
  // goes ahead as for a set without recovery files and stops at the part it cannot open.
  EXPECT_EQ(r.err, console("Fatal error opening REPORT03.spt for input.\n"));
  EXPECT_FALSE(exists("set/REPORT.TXT"));
}

// A split replaces the parts of an earlier set of the same name, so it removes every recovery
// file of that set, whether it writes recovery files or not: left there, they would rebuild the
// earlier set's parts in place of the new ones. A file of such a name that is not a recovery
// file is left alone.
TEST_F(RecoveryFiles, ASplitRemovesTheRecoveryFilesOfAnEarlierSetOfItsName) {
  struct Case {
    std::vector<std::string> options;
    int recovery_count;  // the new split's
  };
  const std::string newer = pattern_bytes(2500, 30);  // three parts, where the earlier set has five
  int case_number = 0;
  // Three kinds of new split: a plain one, one that writes a list, and one that writes a single
  // recovery file where the earlier split wrote three.
  for (const Case& c : {Case{{}, 0}, Case{{"-checksum"}, 0}, Case{{"-recovery", "1"}, 1}}) {
    const std::string directory = "case" + std::to_string(++case_number);
    cut_report(directory, 3);
    // The name is the next in the series, but the contents are not a recovery file's, so a removal
    // that goes by name alone would be caught.
    write_file(directory + "/REPORT.rec04", "notes of my own\n");
    write_file(directory + "/REPORT.TXT", newer);
    std::vector<std::string> arguments = {"-fi", "1"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back("REPORT.TXT");

    RunResult r = run(cutpart_program(), arguments, path(directory));

    ASSERT_EQ(r.status, 1) << directory << r.err;
    for (int index = 1; index <= 3; ++index) {
      const std::string name = recovery_name(index);
      EXPECT_EQ(occurrences(r.out, console("Removed " + name +
                                           ", a recovery file of an earlier "
                                           "split of this name.\n")),
                1u)
          << directory << r.out;
      // With a new count of 1, rec01 is removed and then written anew, so it exists, while rec02
      // and rec03 are gone. With a count of 0 all three are gone.
      EXPECT_EQ(exists(directory + "/" + name), index <= c.recovery_count) << directory << name;
    }
    EXPECT_EQ(read_file(directory + "/REPORT.rec04"), "notes of my own\n");
    ASSERT_EQ(unlink(path(directory + "/REPORT.TXT").c_str()), 0);
    if (c.recovery_count > 0) {
      // Losing a part makes the join depend on rec01, which proves that it belongs to the new set:
      // the earlier set's file could not give back the newer contents.
      lose(directory + "/REPORT02.spt", Loss::removed);
    }
    RunResult join = join_in(directory);
    EXPECT_EQ(join.status, 0) << directory << join.out << join.err;
    EXPECT_TRUE(read_file(directory + "/REPORT.TXT") == newer) << directory << join.out;
  }
}

// The checksum list names the recovery files of its split: one that it does not name was left
// by another split, and is never used.
TEST_F(RecoveryFiles, ARecoveryFileTheListDoesNotNameIsNeverUsed) {
  // cut_report splits whatever report_ holds, so the contents of the set under test are kept here
  // before the other set's replace them.
  const std::string report = report_;
  report_ = pattern_bytes(kReportSize + 1024, 32);  // six parts
  cut_report("other", 2);
  make_directory("set");
  write_file("set/REPORT.TXT", report);
  // cut_report would write recovery files, and this set must have a list that names none, so the
  // split is run by hand.
  ASSERT_EQ(run(cutpart_program(), {"-fi", "1", "-checksum", "REPORT.TXT"}, path("set")).status, 1);
  ASSERT_EQ(unlink(path("set/REPORT.TXT").c_str()), 0);
  for (const std::string& name : {recovery_name(1), recovery_name(2)}) {
    write_file("set/" + name, read_file("other/" + name));
  }

  RunResult r = join_in("set");

  // All five parts are whole, so the join must succeed: the foreign files may cause two messages
  // but must not make good parts look bad.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find(console(kUsingBuffer))),
            console("Recovery file REPORT.rec01 belongs to another set; it is not used\n"
                    "Recovery file REPORT.rec02 belongs to another set; it is not used\n"));
  EXPECT_TRUE(read_file("set/REPORT.TXT") == report);
}

// The report's lines on the five parts, from the end of each part's line.
std::string part_lines(const std::vector<std::string>& ends) {
  // The sizes are the report's bytes in each part, without its header. There are five entries, so
  // a caller may pass at most five line ends.
  const char* const starts[] = {"REPORT01.spt...1003", "REPORT02.spt...1007", "REPORT03.spt...1007",
                                "REPORT04.spt...1007", "REPORT05.spt...676"};
  std::string lines;
  for (size_t index = 0; index < ends.size(); ++index) {
    lines += "    " + std::string(starts[index]) + " bytes, " + ends[index] + "\n";
  }
  return lines;
}

// A report on a set with recovery files is the usual report, the set left as it was. When parts
// are lost, each lost part's line says what is wrong with it, and the report ends with the
// recovery files that rebuild them, or with the refusal that says how many more are needed.
TEST_F(RecoveryFiles, InformationReportsEachBadPartAndWhetherTheSetCanBeRepaired) {
  struct Case {
    const char* name;
    int recovery_count;
    // Applied in this order after the cut. The checksum list may be among them, as in the case
    // that reports without it.
    std::vector<std::pair<const char*, Loss>> losses;
    std::vector<std::string> options;
    int status;
    std::string out;
    std::string err;
  };
  const std::string head = "\n\nInformation :\n\n    Output filename is REPORT.TXT\n";
  const std::string list_line = "    Checksum list is REPORT.sha256\n";
  const std::string total = info_total(kReportSize, kParts);
  const std::string whole = "checksum matches";
  // The status is 0 as long as the set can be repaired, even with parts missing, and 1 only when
  // it cannot. One bad part names rec01 alone although two files are usable, while two bad parts
  // name both. The line on the rebuilt file's checksum appears only when nothing is lost.
  const Case cases[] = {
      {"nothing lost",
       2,
       {},
       {},
       0,
       head + list_line + part_lines({whole, whole, whole, whole, whole}) +
           "    Rebuilt file REPORT.TXT, checksum matches\n" + total,
       ""},
      {"a missing part",
       2,
       {{"REPORT05.spt", Loss::removed}},
       {},
       0,
       head + list_line + part_lines({whole, whole, whole, whole, "missing"}) + total +
           "Part REPORT05.spt can be rebuilt from REPORT.rec01\n"
           "The set can be repaired: 1 parts are missing or damaged, and 2 recovery files are "
           "usable (sewpart -repair writes the parts back)\n",
       ""},
      {"a damaged part",
       1,
       {{"REPORT03.spt", Loss::byte_changed}},
       {},
       0,
       head + list_line +
           part_lines({whole, whole, "damaged: its checksum does not match", whole, whole}) +
           total +
           "Part REPORT03.spt can be rebuilt from REPORT.rec01\n"
           "The set can be repaired: 1 parts are missing or damaged, and 1 recovery files are "
           "usable (sewpart -repair writes the parts back)\n",
       ""},
      {"part 01 damaged and part 04 cut short, the list lost, another output name",
       2,
       {{"REPORT01.spt", Loss::byte_changed},
        {"REPORT04.spt", Loss::cut_short},
        {"REPORT.sha256", Loss::removed}},
       {"-filename", "OTHER.TXT"},
       0,
       "\n\nInformation :\n\n    Output filename is OTHER.TXT\n"
       "    No checksum list REPORT.sha256: the parts are checked against the recovery files\n" +
           part_lines({"damaged: its checksum does not match", whole, whole,
                       "damaged: the file is 1023 bytes long, not 1024", whole}) +
           total +
           "Part REPORT01.spt can be rebuilt from REPORT.rec01, REPORT.rec02\n"
           "Part REPORT04.spt can be rebuilt from REPORT.rec01, REPORT.rec02\n"
           "The set can be repaired: 2 parts are missing or damaged, and 2 recovery files are "
           "usable (sewpart -repair writes the parts back)\n",
       ""},
      {"one loss too many",
       2,
       {{"REPORT01.spt", Loss::removed},
        {"REPORT03.spt", Loss::cut_short},
        {"REPORT.rec02", Loss::byte_changed}},
       {},
       1,
       "Recovery file REPORT.rec02 is damaged (its checksum does not match); it is not used\n" +
           head + list_line +
           part_lines(
               {"missing", whole, "damaged: the file is 1023 bytes long, not 1024", whole, whole}) +
           total,
       "Fatal error, 2 parts of the set are missing or damaged and 1 recovery files are usable; "
       "1 more recovery files of the set, or copies of the bad parts, are needed to rebuild "
       "it.\n"},
  };
  int case_number = 0;
  for (const Case& c : cases) {
    const std::string set = "set" + std::to_string(++case_number);
    cut_report(set, c.recovery_count);
    for (const auto& [name, loss] : c.losses) {
      lose(set + "/" + name, loss);
    }
    // Listed after the losses, so that the report is shown to add nothing: neither an output file
    // nor a repaired part.
    const std::vector<std::string> before = files(set);
    std::vector<std::string> options = c.options;
    options.push_back("-info");

    RunResult r = join_in(set, options);

    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, console(c.out)) << c.name;
    EXPECT_EQ(r.err, console(c.err)) << c.name;
    EXPECT_EQ(files(set), before) << c.name;
  }
}

TEST_F(RecoveryFiles, RepairWritesTheRebuiltPartsBackIntoTheSet) {
  cut_report("set", 2);
  // Both parts are read before they are lost, because the repair must give back the same bytes,
  // header included, and not just parts that join.
  const std::string part01 = read_file("set/REPORT01.spt");
  const std::string part04 = read_file("set/REPORT04.spt");
  lose("set/REPORT01.spt", Loss::removed);
  lose("set/REPORT04.spt", Loss::cut_short);

  // The short form of -repair, given with -info: the parts are written back and the report
  // follows, but nothing is joined, so the listing below has no REPORT.TXT.
  RunResult r = join_in("set", {"-info", "-rep"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find(console("\n\nInformation"))),
            console("Part REPORT01.spt is missing\n"
                    "Part REPORT04.spt is not 1024 bytes long\n"
                    "Repaired REPORT01.spt from REPORT.rec01, REPORT.rec02\n"
                    "Repaired REPORT04.spt from REPORT.rec01, REPORT.rec02\n"));
  EXPECT_EQ(read_file("set/REPORT01.spt"), part01);
  EXPECT_EQ(read_file("set/REPORT04.spt"), part04);
  EXPECT_EQ(files("set"), std::vector<std::string>({"REPORT.rec01", "REPORT.rec02", "REPORT.sha256",
                                                    "REPORT01.spt", "REPORT02.spt", "REPORT03.spt",
                                                    "REPORT04.spt", "REPORT05.spt"}));
  RunResult again = join_in("set");
  EXPECT_EQ(again.status, 0) << again.err;
  // Complaints about a part start with this word, so its absence means that the repaired parts
  // passed the second join's checks.
  EXPECT_EQ(again.out.find("Part "), std::string::npos) << again.out;
}

TEST_F(RecoveryFiles, NinetyNinePartSetWithFourRecoveryFilesLosesAnyFour) {
  // 99 x 1007 - 100 = 99593 bytes: more than the 98 x 1007 = 98686 that 98 parts can hold, with
  // 100 bytes to spare for part 01's longer header.
  report_ = pattern_bytes(99 * 1007 - 100, 31);
  cut_report("set", 4, "-recovery");
  ASSERT_TRUE(exists("set/REPORT99.spt"));
  const std::string fourth = read_file("set/REPORT.rec04");
  // 99 parts and 4 recovery files make 103, within the 256 of the smaller field, so the code is
  // still gf8. The last part's size is read from the file rather than worked out.
  EXPECT_EQ(fourth.substr(0, fourth.find('\n')),
            "Recovery:1|REPORT.TXT|parts=99|size=1024|last=" +
                std::to_string(read_file("set/REPORT99.spt").size()) +
                "|count=4|index=4|code=cauchy-gf8|");
  for (const int number : {1, 37, 98, 99}) {
    // Parts 1, 37 and 99 are removed and 98 has a byte changed, so both kinds of loss count
    // together against the four recovery files, and the first and last parts are among them.
    lose("set/" + part_name("REPORT", number), number % 2 ? Loss::removed : Loss::byte_changed);
  }

  RunResult r = join_in("set");

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(occurrences(r.out, "Rebuilt "), 4u) << r.out;
  EXPECT_EQ(read_file("set/REPORT.TXT"), report_);
}

// Parts plus recovery files past 256 take the code to GF(2^16); parts from 100 on have three
// digits, and the recovery files keep their two.
TEST_F(RecoveryFiles, ThreeHundredPartSetWithTwoRecoveryFilesLosesAnyTwo) {
  // No part holds more than 1007 bytes of the report, so 299 parts take at most 301093 and these
  // 301500 need a 300th. The two checks after the cut confirm that there are exactly 300.
  report_ = pattern_bytes(301500, 33);
  cut_report("set", 2, "-recovery");
  ASSERT_TRUE(exists("set/REPORT300.spt"));
  ASSERT_FALSE(exists("set/REPORT301.spt"));
  const std::string second = read_file("set/REPORT.rec02");
  EXPECT_EQ(second.substr(0, second.find('\n')),
            "Recovery:1|REPORT.TXT|parts=300|size=1024|last=" +
                std::to_string(read_file("set/REPORT300.spt").size()) +
                "|count=2|index=2|code=cauchy-gf16|");
  // Part 100 is the first with a three-digit number, and part 300 is the last one, shorter than
  // the rest, so its rebuilt copy must be cut to the size in the header's last field.
  lose("set/REPORT100.spt", Loss::removed);
  lose("set/REPORT300.spt", Loss::byte_changed);

  RunResult r = join_in("set");

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find(console(kUsingBuffer))),
            console("Part REPORT100.spt is missing\n"
                    "Part REPORT300.spt does not match its checksum\n"
                    "Rebuilt REPORT100.spt from REPORT.rec01, REPORT.rec02\n"
                    "Rebuilt REPORT300.spt from REPORT.rec01, REPORT.rec02\n"));
  EXPECT_TRUE(read_file("set/REPORT.TXT") == report_);
}

}  // namespace
}  // namespace cli
