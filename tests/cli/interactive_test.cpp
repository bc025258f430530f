// The -interactive dialogue of both programs, fed a script on standard input: the prompt before
// each part, refused answers, Return keeping the previous directory, where each part lands or is
// read from, and what happens when the input ends before an answer.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

constexpr size_t kThreePartSource = 30000;
constexpr size_t kTwoPartSource = 20000;

// Why a story whose parts lie in files named A:... and B:... skips for a Windows build.
const char kDriveNames[] =
    "on Windows A: and B: are drives, not parts of a name; windows_drives_test has the story "
    "on mapped drives";

const std::string kSplitHead = split_head(12288);

// The closing lines of a split of REPORT.TXT into `count` parts.
std::string report_split_summary(size_t source_size, int count) {
  const size_t headers = 21 + 17 * static_cast<size_t>(count - 1);
  return split_summary(static_cast<int64_t>(source_size + headers), count, "REPORT01.spt");
}

// Keeps a program that loops instead of ending from hanging the test: every program answering
// here gets two seconds of processor time (a run needs milliseconds; thirty through a launcher,
// which may emulate), and is ended by SIGXCPU after that.
RunOptions answering(const std::string& input) {
  RunOptions options = input_only(input);
  options.processor_seconds = launcher_in_use() ? 30 : 2;
  return options;
}

// A run that the limit ended: fails, and keeps only the start of what it printed, so that the
// failures that follow stay readable.
RunResult ended_in_time(RunResult r) {
  constexpr size_t kShown = 2000;
  if (r.status == -1) {
    ADD_FAILURE() << "the program did not end by itself; it printed " << r.out.size()
                  << " bytes on standard output";
    r.out.resize(std::min(r.out.size(), kShown));
    r.err.resize(std::min(r.err.size(), kShown));
  }
  return r;
}

class InteractivePrompt : public CliTest {
 protected:
  // Starts a table case afresh: a new, empty test directory.
  void fresh_directory() {
    CliTest::TearDown();
    CliTest::SetUp();
  }

  void write_report(size_t size) {
    source_ = pattern_bytes(size, 5);
    write_file("REPORT.TXT", source_);
  }

  // The bytes part `number` of a `count`-part set of REPORT.TXT holds.
  std::string expected_part(int number, int count) const {
    return default_size_part("REPORT.TXT", source_, number, count);
  }

  RunResult cutpart_answering(const std::vector<std::string>& arguments, const std::string& input) {
    return ended_in_time(cutpart(arguments, answering(input)));
  }

  RunResult sewpart_answering(const std::vector<std::string>& arguments, const std::string& input) {
    return ended_in_time(sewpart(arguments, answering(input)));
  }

  // Cuts REPORT.TXT into its set in the current directory, without questions, and removes the
  // source, so that only a joining run can bring it back.
  void cut_report_and_remove_source() {
    RunResult r = cutpart({"REPORT.TXT"});
    ASSERT_EQ(r.status, 1) << r.err;
    ASSERT_EQ(std::remove(path("REPORT.TXT").c_str()), 0);
  }

  void move(const std::string& from, const std::string& to) {
    ASSERT_EQ(std::rename(path(from).c_str(), path(to).c_str()), 0) << from << " -> " << to;
  }

  std::string source_;
};

// The dialogue users read about: A:, then Return, then B:\SETS.
TEST_F(InteractivePrompt, SplitterWorkedDialogueSpreadsTheSetOverTwoDrives) {
  if (testing_windows_build()) {
    GTEST_SKIP() << kDriveNames;
  }
  write_report(kThreePartSource);
  make_directory("B:");
  make_directory("B:/SETS");

  RunResult r = cutpart_answering({"-interactive", "REPORT.TXT"}, "A:\n\nB:\\SETS\n");

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kSplitHead + prompt("REPORT01.spt") + writing("A:REPORT01.spt") +
                           prompt("REPORT02.spt", "A:") + writing("A:REPORT02.spt") +
                           prompt("REPORT03.spt", "A:") + writing("B:\\SETS\\REPORT03.spt")));
  EXPECT_EQ(r.err, console(report_split_summary(kThreePartSource, 3)));
  // On this host "A:" is no directory: the first two parts are files of the current directory
  // whose names begin with "A:".
  EXPECT_EQ(files(),
            (std::vector<std::string>{"A:REPORT01.spt", "A:REPORT02.spt", "B:/", "REPORT.TXT"}));
  EXPECT_EQ(files("B:/SETS"), (std::vector<std::string>{"REPORT03.spt"}));
  EXPECT_EQ(read_file("A:REPORT01.spt"), expected_part(1, 3));
  EXPECT_EQ(read_file("A:REPORT02.spt"), expected_part(2, 3));
  EXPECT_EQ(read_file("B:/SETS/REPORT03.spt"), expected_part(3, 3));
}

struct AcceptedAnswer {
  const char* answer;
  std::vector<std::string> directories;  // made beforehand, '/' separated
  const char* shown;                     // the output directory as messages show it
  const char* host_directory;            // where the parts land, '/' separated
};

// One answer at part 01, Return at part 02: both parts go where the answer points, and the
// second prompt offers the answer, completed, as its default.
TEST_F(InteractivePrompt, AnswerBecomesTheDirectoryOfThisAndEveryLaterPart) {
  const AcceptedAnswer cases[] = {
      {"out", {"out"}, "out\\", "out/"},
      {"A:", {}, "A:", "A:"},
      {"A:\\", {"A:"}, "A:\\", "A:/"},
      {"A:\\DIR", {"A:", "A:/DIR"}, "A:\\DIR\\", "A:/DIR/"},
      {"sub\\deep\\", {"sub", "sub/deep"}, "sub\\deep\\", "sub/deep/"},
      {"sub/deep", {"sub", "sub/deep"}, "sub/deep\\", "sub/deep/"},
  };
  std::string skipped;
  for (const AcceptedAnswer& c : cases) {
    if (const std::string why = posix_only_names({c.answer}); !why.empty()) {
      skipped += why + ". ";
      continue;
    }
    SCOPED_TRACE(std::string("answer ") + c.answer);
    fresh_directory();
    write_report(kTwoPartSource);
    for (const std::string& directory : c.directories) {
      make_directory(directory);
    }

    RunResult r = cutpart_answering({"-interactive", "REPORT.TXT"}, std::string(c.answer) + "\n\n");

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, console(kSplitHead + prompt("REPORT01.spt") +
                             writing(std::string(c.shown) + "REPORT01.spt") +
                             prompt("REPORT02.spt", c.shown) +
                             writing(std::string(c.shown) + "REPORT02.spt")));
    EXPECT_EQ(r.err, console(report_split_summary(kTwoPartSource, 2)));
    EXPECT_EQ(read_file(std::string(c.host_directory) + "REPORT01.spt"), expected_part(1, 2));
    EXPECT_EQ(read_file(std::string(c.host_directory) + "REPORT02.spt"), expected_part(2, 2));
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << "the other cases ran; skipped: " << skipped;
  }
}

// A refused answer at each of the first two prompts: the same question comes again, with the
// same default, and the next answer is taken.
TEST_F(InteractivePrompt, AnswerHoldingABlankIsRefusedAndTheQuestionAskedAgain) {
  if (testing_windows_build()) {
    GTEST_SKIP() << kDriveNames;
  }
  const char* const refused[] = {" ", "   ", "A:\\MY DIR", "A: ", " A:", "\t \t"};
  for (const char* answer : refused) {
    SCOPED_TRACE(std::string("refused answer '") + answer + "'");
    fresh_directory();
    write_report(kThreePartSource);
    const std::string bad = std::string(answer) + "\n";

    RunResult r =
        cutpart_answering({"-interactive", "REPORT.TXT"}, bad + "A:\n" + bad + bad + "\n" + "\n");

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, console(kSplitHead + prompt("REPORT01.spt") + "Invalid path name.\n" +
                             prompt("REPORT01.spt") + writing("A:REPORT01.spt") +
                             prompt("REPORT02.spt", "A:") + "Invalid path name.\n" +
                             prompt("REPORT02.spt", "A:") + "Invalid path name.\n" +
                             prompt("REPORT02.spt", "A:") + writing("A:REPORT02.spt") +
                             prompt("REPORT03.spt", "A:") + writing("A:REPORT03.spt")));
    EXPECT_EQ(r.err, console(report_split_summary(kThreePartSource, 3)));
    EXPECT_EQ(files(), (std::vector<std::string>{"A:REPORT01.spt", "A:REPORT02.spt",
                                                 "A:REPORT03.spt", "REPORT.TXT"}));
  }
}

struct LongAnswer {
  std::string line;  // as typed, with its line end
  bool accepted;
};

// An output directory holds at most 255 characters: an answer that is longer, or that the
// appended '\' makes longer, is refused like one holding a blank.
TEST_F(InteractivePrompt, AnswerLongerThan255CharactersIsRefused) {
  const std::string name254(254, 'd');
  const LongAnswer cases[] = {
      {name254 + "\n", true},
      {name254 + "\\\n", true},    // 255 with its own '\'
      {name254 + "\r\n", true},    // the carriage return is no part of the answer
      {name254 + "d\n", false},    // 255, and the '\' would make 256
      {name254 + "d\\\n", false},  // 256
      {std::string(2000, 'd') + "\n", false},
      {std::string(2000, 'd') + " x\n", false},
  };
  for (const LongAnswer& c : cases) {
    SCOPED_TRACE("answer of " + std::to_string(c.line.size()) + " bytes with its line end");
    fresh_directory();
    write_report(kTwoPartSource);
    make_directory(name254);
    make_directory("out");

    RunResult r = cutpart_answering({"-interactive", "REPORT.TXT"}, c.line + "out\n\n");

    const std::string shown = c.accepted ? name254 + "\\" : std::string("out\\");
    const std::string host = c.accepted ? name254 + "/" : std::string("out/");
    const std::string refusal =
        c.accepted ? std::string() : "Invalid path name.\n" + prompt("REPORT01.spt");
    // After an accepted answer "out" is the answer to the second prompt.
    const std::string second = prompt("REPORT02.spt", shown) + writing("out\\REPORT02.spt");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, console(kSplitHead + prompt("REPORT01.spt") + refusal +
                             writing(shown + "REPORT01.spt") + second));
    EXPECT_EQ(read_file(host + "REPORT01.spt"), expected_part(1, 2));
    EXPECT_EQ(read_file("out/REPORT02.spt"), expected_part(2, 2));
  }
}

// Input from a DOS-style file: every line ends with a carriage return and a line feed.
TEST_F(InteractivePrompt, CarriageReturnBeforeTheLineEndIsNoPartOfTheAnswer) {
  if (testing_windows_build()) {
    GTEST_SKIP() << kDriveNames;
  }
  write_report(kThreePartSource);
  make_directory("out");

  RunResult r = cutpart_answering({"-interactive", "REPORT.TXT"}, "A:\r\n\r\nout\r\n");

  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, console(kSplitHead + prompt("REPORT01.spt") + writing("A:REPORT01.spt") +
                           prompt("REPORT02.spt", "A:") + writing("A:REPORT02.spt") +
                           prompt("REPORT03.spt", "A:") + writing("out\\REPORT03.spt")));
  EXPECT_EQ(read_file("A:REPORT01.spt"), expected_part(1, 3));
  EXPECT_EQ(read_file("A:REPORT02.spt"), expected_part(2, 3));
  EXPECT_EQ(read_file("out/REPORT03.spt"), expected_part(3, 3));
}

struct ReturnOnlyCase {
  std::vector<std::string> arguments;
  std::vector<std::string> directories;
  const char* shown;           // the default of every prompt
  const char* shown_prefix;    // in front of the part names in the messages
  const char* host_directory;  // where the parts land
};

// Return at every prompt keeps the directory the run started with.
TEST_F(InteractivePrompt, ReturnAtTheFirstPromptKeepsTheStartingDirectory) {
  const ReturnOnlyCase cases[] = {
      {{"-interactive", "REPORT.TXT"}, {}, "current directory", "", ""},
      {{"-interactive", "-path", "A:\\SETS", "REPORT.TXT"},
       {"A:", "A:/SETS"},
       "A:\\SETS\\",
       "A:\\SETS\\",
       "A:/SETS/"},
  };
  std::string skipped;
  for (const ReturnOnlyCase& c : cases) {
    if (const std::string why = posix_only_names(c.arguments); !why.empty()) {
      skipped += why + ". ";
      continue;
    }
    SCOPED_TRACE(std::string("default ") + c.shown);
    fresh_directory();
    write_report(kTwoPartSource);
    for (const std::string& directory : c.directories) {
      make_directory(directory);
    }

    RunResult r = cutpart_answering(c.arguments, "\n\n");

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, console(kSplitHead + prompt("REPORT01.spt", c.shown) +
                             writing(std::string(c.shown_prefix) + "REPORT01.spt") +
                             prompt("REPORT02.spt", c.shown) +
                             writing(std::string(c.shown_prefix) + "REPORT02.spt")));
    EXPECT_EQ(read_file(std::string(c.host_directory) + "REPORT01.spt"), expected_part(1, 2));
    EXPECT_EQ(read_file(std::string(c.host_directory) + "REPORT02.spt"), expected_part(2, 2));
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << "the other cases ran; skipped: " << skipped;
  }
}

struct EndOfInputCase {
  const char* what;
  std::string input;
  int asked_part;  // the part whose question got no answer
  std::string expected_out;
  std::vector<std::string> parts_written;
};

// When the input ends before an answer the run ends: a fatal message naming the part asked
// about, status 1, the parts before it complete and nothing written for it.
TEST_F(InteractivePrompt, SplitterEndsWhenTheInputEndsBeforeAnAnswer) {
  const std::string first = std::string(kSplitHead) + prompt("REPORT01.spt");
  const std::string ctrl_z(1, '\x1a');
  const std::string after_a = first + writing("A:REPORT01.spt") + prompt("REPORT02.spt", "A:");
  const EndOfInputCase cases[] = {
      {"empty input", "", 1, first, {"REPORT.TXT"}},
      {"Ctrl-Z at the first prompt", ctrl_z + "A:\n", 1, first, {"REPORT.TXT"}},
      {"a refused answer, then the end",
       "A: B\n",
       1,
       first + "Invalid path name.\n" + prompt("REPORT01.spt"),
       {"REPORT.TXT"}},
      {"one answer, then the end", "A:\n", 2, after_a, {"A:REPORT01.spt", "REPORT.TXT"}},
      {"one answer without its line end", "A:", 2, after_a, {"A:REPORT01.spt", "REPORT.TXT"}},
      {"one answer, then Ctrl-Z",
       "A:\r\n" + ctrl_z + "\r\n\r\n",
       2,
       after_a,
       {"A:REPORT01.spt", "REPORT.TXT"}},
      // Nothing after a Ctrl-Z is input, not even the rest of its line.
      {"Ctrl-Z ending the first answer",
       "A:" + ctrl_z + "\n\n",
       2,
       after_a,
       {"A:REPORT01.spt", "REPORT.TXT"}},
  };
  std::string skipped;
  for (const EndOfInputCase& c : cases) {
    if (const std::string why = posix_only_names(c.parts_written); !why.empty()) {
      skipped += why + ". ";
      continue;
    }
    SCOPED_TRACE(c.what);
    fresh_directory();
    write_report(kThreePartSource);

    RunResult r = cutpart_answering({"-interactive", "REPORT.TXT"}, c.input);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(c.expected_out));
    EXPECT_EQ(r.err.rfind("Fatal error", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(part_name("REPORT", c.asked_part)), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one message, one line: " << r.err;
    EXPECT_EQ(files(), c.parts_written);
    if (c.asked_part == 2) {
      EXPECT_EQ(read_file("A:REPORT01.spt"), unfinished_part_01(expected_part(1, 3)))
          << "the stopped split puts zeros in place of part 01's count";
    }
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << "the other cases ran; skipped: " << skipped;
  }
}

// The joiner asks before parts 02 and 03, never before part 01, whose place is its argument.
TEST_F(InteractivePrompt, JoinerReadsEachPartFromWhereTheAnswerPoints) {
  if (testing_windows_build()) {
    GTEST_SKIP() << kDriveNames;
  }
  write_report(kThreePartSource);
  cut_report_and_remove_source();
  make_directory("B:");
  make_directory("B:/SETS");
  move("REPORT02.spt", "A:REPORT02.spt");
  move("REPORT03.spt", "B:/SETS/REPORT03.spt");

  RunResult r = sewpart_answering({"-interactive", "REPORT01.spt"}, "A:\nB:\\SETS\n");

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, console(kUsingBuffer + reading("REPORT01.spt", 12267) + prompt("REPORT02.spt") +
                           reading("A:REPORT02.spt", 12271) + prompt("REPORT03.spt", "A:") +
                           reading("B:\\SETS\\REPORT03.spt", 5462)));
  EXPECT_EQ(r.err, console(join_summary(30000, "REPORT.TXT")));
  EXPECT_EQ(read_file("REPORT.TXT"), source_);
}

struct InformationDefaultCase {
  const char* first_part_path;  // as typed
  const char* shown;            // default of the prompts
  std::vector<std::string> directories;
  const char* host_directory;  // where the set lies
};

// The information report prompts like the joining run; the default is the directory prefix of
// the first part's path, and Return keeps it for every later part.
TEST_F(InteractivePrompt, InformationReportAsksFromPartTwoWithTheFirstPartsDirectory) {
  const InformationDefaultCase cases[] = {
      {"REPORT01.spt", "current directory", {}, ""},
      {"A:\\REPORT01.spt", "A:\\", {"A:"}, "A:/"},
      {"A:REPORT01.spt", "A:", {}, "A:"},
      {"disk/REPORT01.spt", "disk/", {"disk"}, "disk/"},
  };
  std::string skipped;
  for (const InformationDefaultCase& c : cases) {
    if (const std::string why = posix_only_names({c.first_part_path}); !why.empty()) {
      skipped += why + ". ";
      continue;
    }
    SCOPED_TRACE(c.first_part_path);
    fresh_directory();
    write_report(kThreePartSource);
    cut_report_and_remove_source();
    for (const std::string& directory : c.directories) {
      make_directory(directory);
    }
    for (int number = 1; number <= 3; ++number) {
      move(part_name("REPORT", number), c.host_directory + part_name("REPORT", number));
    }
    const std::string prefix = c.shown == std::string("current directory") ? "" : c.shown;

    RunResult r = sewpart_answering({"-interactive", "-info", c.first_part_path}, "\n\n");

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              console(info_report("REPORT.TXT", {{prefix + "REPORT01.spt", 12267}}) +
                      prompt("REPORT02.spt", c.shown) + info_line(prefix + "REPORT02.spt", 12271) +
                      prompt("REPORT03.spt", c.shown) + info_line(prefix + "REPORT03.spt", 5462) +
                      info_total(30000, 3)));
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(exists("REPORT.TXT")) << "the report creates nothing";
  }
  if (!skipped.empty()) {
    GTEST_SKIP() << "the other cases ran; skipped: " << skipped;
  }
}

// A set of one part: part 01 is never asked for, so no question comes at all, and an empty
// input does not matter.
TEST_F(InteractivePrompt, OnePartSetIsJoinedWithoutAnyQuestion) {
  const std::string data = pattern_bytes(500, 9);
  const std::vector<std::string> modes[] = {{"-interactive"}, {"-interactive", "-info"}};
  for (const std::vector<std::string>& mode : modes) {
    SCOPED_TRACE(mode.back());
    fresh_directory();
    write_file("NOTE01.spt", "Split:NOTE.TXT=1=0|" + data);
    std::vector<std::string> arguments = mode;
    arguments.push_back("NOTE01.spt");

    RunResult r = sewpart_answering(arguments, "");

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Enter path"), std::string::npos) << r.out;
    if (mode.size() == 1) {
      EXPECT_EQ(r.out, console(kUsingBuffer + reading("NOTE01.spt", 500)));
      EXPECT_EQ(read_file("NOTE.TXT"), data);
    } else {
      EXPECT_EQ(r.out,
                console(info_report("NOTE.TXT", {{"NOTE01.spt", 500}}) + info_total(500, 1)));
    }
  }
}

struct JoinerEndOfInputCase {
  const char* what;
  std::vector<std::string> arguments;
  std::string input;
  int asked_part;
  std::string expected_out;
};

TEST_F(InteractivePrompt, JoinerEndsWhenTheInputEndsBeforeAnAnswer) {
  const std::string report_head = info_report("REPORT.TXT", {{"REPORT01.spt", 12267}});
  const std::string join_head = kUsingBuffer + reading("REPORT01.spt", 12267);
  const JoinerEndOfInputCase cases[] = {
      {"joining, empty input",
       {"-interactive", "REPORT01.spt"},
       "",
       2,
       join_head + prompt("REPORT02.spt")},
      {"joining, input ends after one answer",
       {"-interactive", "REPORT01.spt"},
       "\n",
       3,
       join_head + prompt("REPORT02.spt") + reading("REPORT02.spt", 12271) +
           prompt("REPORT03.spt")},
      {"report, empty input",
       {"-interactive", "-info", "REPORT01.spt"},
       "",
       2,
       report_head + prompt("REPORT02.spt")},
      {"report, input ends after one answer",
       {"-interactive", "-info", "REPORT01.spt"},
       "\n",
       3,
       report_head + prompt("REPORT02.spt") + info_line("REPORT02.spt", 12271) +
           prompt("REPORT03.spt")},
  };
  for (const JoinerEndOfInputCase& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_directory();
    write_report(kThreePartSource);
    cut_report_and_remove_source();

    RunResult r = sewpart_answering(c.arguments, c.input);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(c.expected_out));
    EXPECT_EQ(r.err.rfind("Fatal error", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(part_name("REPORT", c.asked_part)), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one message, one line: " << r.err;
    // A join that stops leaves no rebuilt file, whatever it had copied before the question.
    EXPECT_EQ(files(), (std::vector<std::string>{"REPORT01.spt", "REPORT02.spt", "REPORT03.spt"}));
  }
}

}  // namespace
}  // namespace cli
