// Interactive joins of a set cut with -recovery: the parts come one by one from the directories
// the user gives, a lost part leaves its place empty and the join goes on, the recovery files
// are found beside any part, and the lost parts are rebuilt into their places at the end.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

// REPORT.TXT of 4700 bytes at -filesize 1: parts 01 to 04 of 1024 bytes (1003 and 1007 bytes of
// data), part 05 of 693 (676 of data).
constexpr size_t kReportSize = 4700;

// How a file of the set is lost.
enum class Loss { removed, byte_changed, cut_short, header_of_part_04 };

struct Damage {
  const char* file;  // its path after the moves
  Loss loss;
};

class InteractiveRepair : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    report_ = pattern_bytes(kReportSize, 41);
  }

  // Cuts REPORT.TXT with `option` (-recovery N, or -checksum), removes the source, moves the
  // files named in `moves` into the directory given for each (made here), and damages the
  // files in `damages`.
  void cut_report(const std::vector<std::string>& option,
                  const std::map<std::string, std::string>& moves,
                  const std::vector<Damage>& damages) {
    write_file("REPORT.TXT", report_);
    std::vector<std::string> arguments = {"-fi", "1"};
    arguments.insert(arguments.end(), option.begin(), option.end());
    arguments.push_back("REPORT.TXT");
    ASSERT_EQ(cutpart(arguments).status, 1);
    ASSERT_EQ(std::remove(path("REPORT.TXT").c_str()), 0);
    for (const auto& [name, directory] : moves) {
      if (!exists(directory)) {
        make_directory(directory);
      }
      ASSERT_EQ(std::rename(path(name).c_str(), path(directory + "/" + name).c_str()), 0) << name;
    }
    for (const Damage& damage : damages) {
      lose(damage.file, damage.loss);
    }
  }

  void lose(const std::string& name, Loss loss) {
    std::string bytes = read_file(name);
    switch (loss) {
      case Loss::removed:
        ASSERT_EQ(std::remove(path(name).c_str()), 0) << name;
        return;
      case Loss::byte_changed:
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
        break;
      case Loss::cut_short:
        bytes.pop_back();
        break;
      case Loss::header_of_part_04:
        bytes.replace(0, 17, "Sp:REPORT.TXT=04|");
        break;
    }
    write_file(name, bytes);
  }

  RunResult join(const std::string& answers, const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {"-interactive"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("REPORT01.spt");
    return sewpart(arguments, input_only(answers));
  }

  // No file of the join's own (the rebuilt file under its temporary name, a rebuilt part) stays
  // behind in the directories of the test.
  void expect_no_files_of_the_join(const std::string& what) {
    for (const char* directory : {"", "a", "b"}) {
      if (*directory != '\0' && !exists(directory)) {
        continue;
      }
      for (const std::string& name : files(directory)) {
        EXPECT_EQ(name.find("sewpart-"), std::string::npos) << what << ": " << name;
      }
    }
  }

  std::string report_;
};

const char kLeftOut[] =
    "; its place is left empty and the join goes on, to rebuild it from recovery files at the "
    "end\n";

// Parts 02 and 03 on a, the rest with the list and the recovery files on b, as an interactive
// split leaves them, and part 02 lost. Pointed to a, the join knows no recovery file yet and
// ends at the lost part as a join of a set without recovery files does; pointed to b, the
// recovery files' directory, at the lost part's prompt, it goes on and rebuilds part 02 at the
// end.
TEST_F(InteractiveRepair,
       PartLostBeforeTheRecoveryFilesAreFoundIsRebuiltWhenTheirDirectoryIsGiven) {
  cut_report({"-recovery", "1"},
             {{"REPORT02.spt", "a"},
              {"REPORT03.spt", "a"},
              {"REPORT04.spt", "b"},
              {"REPORT05.spt", "b"},
              {"REPORT.sha256", "b"},
              {"REPORT.rec01", "b"}},
             {{"a/REPORT02.spt", Loss::removed}});

  RunResult unknown = join("a\n\nb\n\n");

  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out,
            console(kUsingBuffer + reading("REPORT01.spt", 1003) + prompt("REPORT02.spt")));
  EXPECT_EQ(unknown.err, console("Fatal error opening a\\REPORT02.spt for input.\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT01.spt", "a/", "b/"}));

  RunResult r = join("b\na\nb\n\n");

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("REPORT01.spt", 1003) + prompt("REPORT02.spt") +
                           "Part b\\REPORT02.spt is missing" + kLeftOut +
                           prompt("REPORT03.spt", "b\\") + reading("a\\REPORT03.spt", 1007) +
                           prompt("REPORT04.spt", "a\\") + reading("b\\REPORT04.spt", 1007) +
                           prompt("REPORT05.spt", "b\\") + reading("b\\REPORT05.spt", 676) +
                           "Part b\\REPORT02.spt is missing\n"
                           "Rebuilt b\\REPORT02.spt from b\\REPORT.rec01\n"
                           "Checked against the checksum list b\\REPORT.sha256: every part and "
                           "the rebuilt file match.\n"));
  EXPECT_EQ(r.err, console(join_summary(kReportSize, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), report_);
  EXPECT_EQ(files(), (std::vector<std::string>{"REPORT.TXT", "REPORT01.spt", "a/", "b/"}));
}

struct RepairCase {
  const char* what;
  const char* option;  // -recovery's count
  std::map<std::string, std::string> moves;
  std::vector<Damage> damages;
  const char* answers;
  std::vector<std::string> rebuilt;  // the lines that tell each rebuilt part
};

// Whatever is lost, and wherever the recovery files are, the rebuilt file is the source, and
// the join tells which parts it rebuilt from which recovery files.
TEST_F(InteractiveRepair, LostPartsAreRebuiltIntoTheirPlaces) {
  const RepairCase cases[] = {
      {"part 01's data and the short last part, beside part 01",
       "2",
       {},
       {{"REPORT01.spt", Loss::byte_changed}, {"REPORT05.spt", Loss::cut_short}},
       "\n\n\n\n",
       {"Rebuilt REPORT01.spt from REPORT.rec01, REPORT.rec02\n",
        "Rebuilt REPORT05.spt from REPORT.rec01, REPORT.rec02\n"}},
      {"the last part missing: its place is the file's end",
       "1",
       {},
       {{"REPORT05.spt", Loss::removed}},
       "\n\n\n\n",
       {"Rebuilt REPORT05.spt from REPORT.rec01\n"}},
      {"a part with another part's header, and no checksum list: the recovery files' digests",
       "1",
       {},
       {{"REPORT03.spt", Loss::header_of_part_04}, {"REPORT.sha256", Loss::removed}},
       "\n\n\n\n",
       {"Rebuilt REPORT03.spt from REPORT.rec01\n"}},
      {"a changed byte in a middle part, found only by its digest",
       "1",
       {{"REPORT04.spt", "b"}, {"REPORT05.spt", "b"}},
       {{"REPORT03.spt", Loss::byte_changed}},
       "\n\nb\n\n",
       {"Rebuilt REPORT03.spt from REPORT.rec01\n"}},
      {"one recovery file on each disk, one part lost on each",
       "2",
       {{"REPORT02.spt", "a"},
        {"REPORT.rec01", "a"},
        {"REPORT03.spt", "b"},
        {"REPORT04.spt", "b"},
        {"REPORT05.spt", "b"},
        {"REPORT.rec02", "b"},
        {"REPORT.sha256", "b"}},
       {{"a/REPORT02.spt", Loss::cut_short}, {"b/REPORT04.spt", Loss::removed}},
       "a\nb\n\n\n",
       {"Rebuilt a\\REPORT02.spt from a\\REPORT.rec01, b\\REPORT.rec02\n",
        "Rebuilt b\\REPORT04.spt from a\\REPORT.rec01, b\\REPORT.rec02\n"}},
      {"a damaged recovery file is never used",
       "2",
       {},
       {{"REPORT.rec01", Loss::byte_changed}, {"REPORT03.spt", Loss::removed}},
       "\n\n\n\n",
       {"Recovery file REPORT.rec01 is damaged (its checksum does not match); it is not used\n",
        "Rebuilt REPORT03.spt from REPORT.rec02\n"}},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.what);
    CliTest::TearDown();
    CliTest::SetUp();
    cut_report({"-recovery", c.option}, c.moves, c.damages);

    RunResult r = join(c.answers);

    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file("REPORT.TXT"), report_);
    for (const std::string& line : c.rebuilt) {
      EXPECT_EQ(occurrences(r.out, console(line)), 1u) << line << r.out;
    }
    const auto parts_rebuilt =
        std::count_if(c.rebuilt.begin(), c.rebuilt.end(),
                      [](const std::string& line) { return line.rfind("Rebuilt ", 0) == 0; });
    EXPECT_EQ(occurrences(r.out, "Rebuilt "), static_cast<size_t>(parts_rebuilt)) << r.out;
    expect_no_files_of_the_join(c.what);
  }
}

// One lost part more than the usable recovery files (the damaged one is not used): the join
// asks for every part, then refuses with the count of recovery files it still needs, and
// leaves no output.
TEST_F(InteractiveRepair, OneLossTooManyIsRefusedWithTheCountNeededAndNoOutput) {
  cut_report({"-recovery", "2"}, {},
             {{"REPORT02.spt", Loss::removed},
              {"REPORT04.spt", Loss::cut_short},
              {"REPORT.rec02", Loss::byte_changed}});

  RunResult r = join("\n\n\n\n");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(occurrences(r.out, "Enter path for "), 4u) << r.out;
  EXPECT_EQ(occurrences(r.out, console("Part REPORT04.spt is not 1024 bytes long\n")), 1u) << r.out;
  EXPECT_EQ(r.err, console("Fatal error, 2 parts of the set are missing or damaged and 1 recovery "
                           "files are usable; 1 more recovery files of the set, or copies of the "
                           "bad parts, are needed to rebuild it.\n"));
  EXPECT_FALSE(exists("REPORT.TXT"));
  expect_no_files_of_the_join("refused");
}

// A lost part cannot be rebuilt into standard output, which has no place to put it in: the
// join stops at that part, having written the parts before it.
TEST_F(InteractiveRepair, LostPartIsRefusedWhenTheJoinWritesToStandardOutput) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "needs /dev/stdout";
  }
  cut_report({"-recovery", "1"}, {}, {{"REPORT03.spt", Loss::removed}});

  RunResult r = join("\n\n\n\n", {"-filename", "/dev/stdout"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, report_.substr(0, 1003 + 1007));
  EXPECT_EQ(r.err.substr(r.err.find("Fatal error")),
            console("Fatal error, part REPORT03.spt is missing, and the join writes to standard "
                    "output or a device, where a part rebuilt from the recovery files cannot be "
                    "put in its place; join to a file (name one with -filename) to rebuild it.\n"));
  EXPECT_EQ(occurrences(r.err, "Enter path for REPORT04.spt"), 0u) << r.err;
}

// A set whose checksum list names no recovery file cannot be repaired: a lost part ends the
// join at once, as it always did, without asking for the parts after it.
TEST_F(InteractiveRepair, SetWithoutRecoveryFilesStopsAtTheLostPart) {
  cut_report({"-checksum"}, {}, {{"REPORT03.spt", Loss::removed}});

  RunResult r = join("\n\n\n\n");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("REPORT01.spt", 1003) + prompt("REPORT02.spt") +
                           reading("REPORT02.spt", 1007) + prompt("REPORT03.spt")));
  EXPECT_EQ(r.err, console("Fatal error opening REPORT03.spt for input.\n"));
  EXPECT_FALSE(exists("REPORT.TXT"));
}

}  // namespace
}  // namespace cli
