// Where the splitter's parts go, and what it refuses to write over: a part path that names the
// source or another part of the set (through a link) is refused before the first part is
// written, so every file stays as it was; an interactive run checks each part as its answer
// comes. An empty -path means the current directory.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

constexpr size_t kLetterSize = 30000;

const std::string kBeforeTheParts = split_head(12288);

std::string link_message(const std::string& first, const std::string& second) {
  return "Fatal error, part files " + first + " and " + second +
         " are one file (a link joins the names); remove the link or write the parts "
         "elsewhere.\n";
}

std::string source_message(const std::string& part) {
  return "Fatal error, part file " + part +
         " would overwrite the file being split; rename the file or write the parts elsewhere "
         "with -path.\n";
}

class CutpartPartPaths : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    letter_ = pattern_bytes(kLetterSize, 5);
  }

  void symbolic_link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), path(name).c_str()), 0) << std::strerror(errno);
  }

  void hard_link(const std::string& target, const std::string& name) {
    ASSERT_EQ(link(path(target).c_str(), path(name).c_str()), 0) << std::strerror(errno);
  }

  // Links are made with POSIX calls, which a Windows build's files do not see as links. (A
  // GTEST_SKIP in a helper would end only the helper: each test skips itself.)
  static bool links_can_be_made() { return !testing_windows_build(); }

  std::string letter_;
};

// An older set of LETTER.DOC (LETTER01.spt to LETTER03.spt) lies in the directory. Splitting
// its part 02 at 10 K makes the set LETTER01.spt, LETTER02.spt, whose part 02 is the source:
// the refusal must come before part 01 of the older set is written over.
TEST_F(CutpartPartPaths, PartThatIsTheSourceIsRefusedBeforeAnyPartIsWritten) {
  for (int number = 1; number <= 3; ++number) {
    write_file(part_name("LETTER", number), letter_part(letter_, number));
  }

  RunResult r = cutpart({"-f", "10", "LETTER02.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(10240)));
  EXPECT_EQ(r.err, console(source_message("LETTER02.spt")));
  for (int number = 1; number <= 3; ++number) {
    const std::string name = part_name("LETTER", number);
    EXPECT_TRUE(read_file(name) == letter_part(letter_, number)) << name << " was changed";
  }
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER01.spt", "LETTER02.spt", "LETTER03.spt"}));
}

// Two part names of the set lead to one file: writing the later part would overwrite the earlier.
struct LinkCase {
  const char* name;
  bool hard;                      // a hard link, else a symbolic one
  std::vector<std::string> path;  // the -path option, if any
  std::string directory;          // where the parts go, on disk
  std::string shown;              // the directory as the messages show it
  std::string target;             // the part the link leads to
  std::string link;               // the part name that is the link
};

class CutpartLinkedPartNames : public CutpartPartPaths,
                               public ::testing::WithParamInterface<LinkCase> {};

TEST_P(CutpartLinkedPartNames, AreRefusedBeforeAnyPartIsWritten) {
  if (!links_can_be_made()) {
    GTEST_SKIP() << "links are made with POSIX calls";
  }
  const LinkCase& c = GetParam();
  write_file("LETTER.DOC", letter_);
  if (!c.directory.empty()) {
    make_directory(c.directory);
  }
  write_file(c.directory + "/" + c.target, "an older part");
  if (c.hard) {
    hard_link(c.directory + "/" + c.target, c.directory + "/" + c.link);
  } else {
    symbolic_link(c.target, c.directory + "/" + c.link);
  }
  const std::vector<std::string> before = files(c.directory);
  std::vector<std::string> arguments = c.path;
  arguments.push_back("LETTER.DOC");

  RunResult r = cutpart(arguments);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kBeforeTheParts));
  EXPECT_EQ(r.err, console(link_message(c.shown + c.target, c.shown + c.link)));
  EXPECT_EQ(read_file(c.directory + "/" + c.target), "an older part");
  EXPECT_EQ(files(c.directory), before) << "no part was written";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartLinkedPartNames,
    ::testing::Values(
        LinkCase{"SymbolicLink", false, {}, "", "", "LETTER01.spt", "LETTER03.spt"},
        LinkCase{"HardLink", true, {}, "", "", "LETTER01.spt", "LETTER03.spt"},
        LinkCase{"BetweenLaterParts", false, {}, "", "", "LETTER02.spt", "LETTER03.spt"},
        LinkCase{
            "UnderPath", false, {"-path", "out"}, "out", "out\\", "LETTER01.spt", "LETTER02.spt"}),
    CaseName());
MOVES_NO_DATA("Cases/CutpartLinkedPartNames.*");

// A link that leads nowhere before the run, to a part that the run would write: it is a link to
// no file when the parts are checked, and is refused then, before part 01 is written.
TEST_F(CutpartPartPaths, LinkToAPartNotWrittenYetIsRefusedBeforePartOne) {
  if (!links_can_be_made()) {
    GTEST_SKIP() << "links are made with POSIX calls";
  }
  write_file("LETTER.DOC", letter_);
  symbolic_link("LETTER01.spt", "LETTER03.spt");

  RunResult r = cutpart({"LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kBeforeTheParts));
  EXPECT_EQ(r.err, console("Fatal error, part file LETTER03.spt is a symbolic link to no file; "
                           "remove the link or write the parts elsewhere with -path.\n"));
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER03.spt"}));
}

// Interactive runs learn each part's directory from its answer: each part is checked then,
// against the source and the parts written before it. Part 01 is written with its count, and
// the refusal puts zeros in its place.
struct InteractiveClashCase {
  const char* name;
  std::string link_target;  // what out/LETTER02.spt leads to
  std::string message;
};

class CutpartInteractiveClash : public CutpartPartPaths,
                                public ::testing::WithParamInterface<InteractiveClashCase> {};

TEST_P(CutpartInteractiveClash, IsRefusedWhenTheAnswerComes) {
  if (!links_can_be_made()) {
    GTEST_SKIP() << "links are made with POSIX calls";
  }
  const InteractiveClashCase& c = GetParam();
  write_file("LETTER.DOC", letter_);
  make_directory("out");
  symbolic_link(c.link_target, "out/LETTER02.spt");
  RunOptions options;
  options.input = "\nout\n\n";

  RunResult r = cutpart({"-i", "LETTER.DOC"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kBeforeTheParts + prompt("LETTER01.spt") + writing("LETTER01.spt") +
                           prompt("LETTER02.spt")));
  EXPECT_EQ(r.err, console(c.message));
  EXPECT_TRUE(read_file("LETTER01.spt") == unfinished_part_01(letter_part(letter_, 1)));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartInteractiveClash,
    ::testing::Values(InteractiveClashCase{"TheSource", "../LETTER.DOC",
                                           source_message("out\\LETTER02.spt")},
                      InteractiveClashCase{"AnEarlierPart", "../LETTER01.spt",
                                           link_message("LETTER01.spt", "out\\LETTER02.spt")}),
    CaseName());

// -path "" is the current directory, as if -path were not given: never the root of the disk.
TEST_F(CutpartPartPaths, EmptyPathWritesToTheCurrentDirectory) {
  write_file("LETTER.DOC", letter_);

  RunResult r = cutpart({"-path", "", "LETTER.DOC"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kBeforeTheParts + writing("LETTER01.spt") + writing("LETTER02.spt") +
                           writing("LETTER03.spt")));
  EXPECT_EQ(r.err, console(split_summary(30055, 3, "LETTER01.spt")));
  for (int number = 1; number <= 3; ++number) {
    const std::string name = part_name("LETTER", number);
    EXPECT_TRUE(read_file(name) == letter_part(letter_, number)) << name;
  }
}

TEST_F(CutpartPartPaths, EmptyPathOffersTheCurrentDirectoryAtThePrompt) {
  write_file("LETTER.DOC", letter_);
  RunOptions options;
  options.input = "\n\n\n";

  RunResult r = cutpart({"-p", "", "-i", "LETTER.DOC"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.substr(0, r.out.find("Writing")),
            console(kBeforeTheParts + prompt("LETTER01.spt")));
  EXPECT_TRUE(read_file("LETTER03.spt") == letter_part(letter_, 3));
}

// The check by name comes first, but the part is refused by the identity of what its open
// gave: a hard link to the source made at LETTER02.spt after that check (here: hidden from it,
// its stat of the name failing as if nothing stood there) is refused untouched, never emptied,
// and the source stays whole.
TEST_F(CutpartPartPaths, LinkToTheSourceMadeAfterTheCheckIsRefusedUntouched) {
  std::string strace;
  FIND_STRACE_OR_SKIP(strace);
  write_file("LETTER.DOC", letter_);
  hard_link("LETTER.DOC", "LETTER02.spt");

  // The check of the whole set by name is the first stat of the name; the next is the open
  // descriptor's. The parts go to the directory named in full, so that the part's name in the
  // calls is the one strace watches.
  RunResult r = run_command(
      with_faults_on_file(strace, path("LETTER02.spt"), {"newfstatat:error=ENOENT:when=1"},
                          {cutpart_program(), "-path", dir_, "LETTER.DOC"}),
      dir_, traced_run_options());

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console(source_message(dir_ + "\\LETTER02.spt")));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_) << "the source was emptied";
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC", "LETTER01.spt", "LETTER02.spt"}));
}

}  // namespace
}  // namespace cli
