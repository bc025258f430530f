// The -interactive dialogue the way a person has it: the program runs on a terminal (a
// pseudo-terminal this test opens) or with its output going into a pipe, and each answer is
// typed only once its question is on the screen, as when disks are changed between parts. A
// prompt that is not shown before the program waits makes these tests fail within seconds
// instead of hanging.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

using Clock = Process::Clock;

// How long a step may take before the test gives up on the program.
constexpr auto kPatience = std::chrono::seconds(5);
// How long a waiting program must stay silent to count as waiting.
constexpr int kQuietMilliseconds = 200;
// More than a dialogue ever shows: a program that prints this much is not asking questions.
constexpr size_t kMostShown = 1 << 20;

// How the program's console is attached.
enum class Console {
  terminal,  // standard input, output and error on one pseudo-terminal
  pipes,     // standard input from a pipe; standard output and error into another
};

const char* console_name(Console console) {
  return console == Console::terminal ? "terminal" : "pipes";
}

RunOptions console_options(Console console) {
  RunOptions options;
  options.on_terminal = console == Console::terminal;
  options.input_typed = true;
  options.error_with_output = true;
  return options;
}

// One run of a program that the test talks to: it reads what the program shows and types
// answers. The program is killed if it is still running when the run is dropped.
class Dialogue {
 public:
  Dialogue(Console console, const std::vector<std::string>& command, const std::string& cwd)
      : process_(command, cwd, console_options(console)) {}

  bool started() const { return process_.started(); }

  // Reads what the program shows until `text` has appeared after the text already waited
  // for (on the screen as screen() gives it). False when the program ends or stays silent too
  // long first.
  bool wait_for(const std::string& text) {
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      const size_t found = screen().find(text, seen_);
      if (found != std::string::npos) {
        seen_ = found + text.size();
        return true;
      }
      if (!read_some(deadline)) {
        return false;
      }
    }
  }

  // True when the program is still running and shows nothing more for a while: it waits.
  bool is_waiting() {
    const size_t shown = process_.out().size();
    const auto until = Clock::now() + std::chrono::milliseconds(kQuietMilliseconds);
    while (Clock::now() < until) {
      if (!read_some(until)) {
        break;
      }
    }
    return process_.out().size() == shown && process_.running();
  }

  // Types `keys` on the keyboard.
  void type(const std::string& keys) { ASSERT_TRUE(process_.type(keys)); }

  // The end of input at the keyboard: Ctrl-D on a terminal, the pipe closed otherwise.
  void end_input() { process_.end_input(); }

  // Reads the rest of what the program shows and waits for it to end. The exit status, or -1
  // when it did not end in time or ended by a signal.
  int finish() {
    const RunResult r = process_.finish(Clock::now() + kPatience);
    if (r.timed_out) {
      process_.keep_output_start(kMostShown / 512);
      ADD_FAILURE() << "the program did not end in time; it showed first:\n" << screen();
      return -1;
    }
    return r.status;
  }

  // Everything shown so far, with the terminal's carriage returns before line feeds removed.
  std::string screen() const {
    const std::string& shown = process_.out();
    std::string text;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')) {
        text += shown[i];
      }
    }
    return text;
  }

 private:
  // Reads what the program shows next, waiting at most until `deadline`. False when nothing
  // came by then, the program's side is closed, or it has shown far too much.
  bool read_some(Clock::time_point deadline) {
    return process_.out().size() <= kMostShown && process_.read_some(deadline);
  }

  Process process_;
  size_t seen_ = 0;  // in screen(): how far wait_for() has looked
};

// One question, the answer a person types once it is on the screen, and what the program
// shows after taking the answer, up to its next question.
struct Exchange {
  std::string question;
  std::string answer;
  std::string part_file;  // where the part asked about is written; empty: not checked
  std::string shown_after;
};

class InteractiveTerminal : public CliTest, public ::testing::WithParamInterface<Console> {
 protected:
  void SetUp() override {
    if (testing_windows_build()) {
      GTEST_SKIP() << "these dialogues keep parts in files named A:... and B:..., which on "
                      "Windows are drives (windows_drives_test has the story on mapped drives)"
                   << (GetParam() == Console::terminal
                           ? "; and Wine draws a terminal as a Windows console, with "
                             "cursor-control sequences around every character"
                           : "");
    }
    CliTest::SetUp();
  }

  void write_report() {
    source_ = pattern_bytes(30000, 11);
    write_file("REPORT.TXT", source_);
  }

  // Answers every question once it has appeared, after making sure the program waits for the
  // answer: still running, silent, and the part it asks about not yet written. Returns the
  // screen a person sees during the dialogue; a terminal echoes the answers.
  std::string hold_dialogue(Dialogue& dialogue, const std::vector<Exchange>& exchanges) {
    std::string seen;
    for (const Exchange& exchange : exchanges) {
      if (!dialogue.wait_for(exchange.question)) {
        ADD_FAILURE() << "question not shown: " << exchange.question << "screen:\n"
                      << dialogue.screen();
        return seen;
      }
      EXPECT_TRUE(dialogue.is_waiting()) << "after " << exchange.question;
      if (!exchange.part_file.empty()) {
        EXPECT_FALSE(exists(exchange.part_file)) << "written before the answer came";
      }
      // Return on a terminal sends a carriage return, which the terminal turns into a line end.
      const bool terminal = GetParam() == Console::terminal;
      dialogue.type(exchange.answer + (terminal ? "\r" : "\n"));
      seen += exchange.question + (terminal ? exchange.answer + "\n" : "") + exchange.shown_after;
    }
    return seen;
  }

  Dialogue start(const std::string& program, const std::vector<std::string>& arguments) {
    return Dialogue(GetParam(), launch_command(program, arguments), dir_);
  }

  std::string source_;
};

TEST_P(InteractiveTerminal, SplitterAsksBeforeEachPartAndWritesItWhereAnswered) {
  write_report();
  make_directory("B:");
  make_directory("B:/SETS");

  Dialogue dialogue = start(cutpart_program(), {"-interactive", "REPORT.TXT"});
  ASSERT_TRUE(dialogue.started());
  const std::string seen = hold_dialogue(
      dialogue, {{prompt("REPORT01.spt"), "A:", "A:REPORT01.spt", writing("A:REPORT01.spt")},
                 {prompt("REPORT02.spt", "A:"), "", "A:REPORT02.spt", writing("A:REPORT02.spt")},
                 {prompt("REPORT03.spt", "A:"), "B:\\SETS", "B:/SETS/REPORT03.spt",
                  writing("B:\\SETS\\REPORT03.spt")}});
  const int status = dialogue.finish();

  EXPECT_EQ(status, 1);
  EXPECT_EQ(dialogue.screen(), split_head(12288) + seen + split_summary(30055, 3, "REPORT01.spt"));
  EXPECT_EQ(read_file("A:REPORT01.spt"), default_size_part("REPORT.TXT", source_, 1, 3));
  EXPECT_EQ(read_file("A:REPORT02.spt"), default_size_part("REPORT.TXT", source_, 2, 3));
  EXPECT_EQ(read_file("B:/SETS/REPORT03.spt"), default_size_part("REPORT.TXT", source_, 3, 3));
}

TEST_P(InteractiveTerminal, JoinerAsksBeforeEachLaterPartAndReadsItWhereAnswered) {
  write_report();
  make_directory("B:");
  make_directory("B:/SETS");
  RunResult cut = cutpart({"-interactive", "REPORT.TXT"}, input_only("A:\n\nB:\\SETS\n"));
  ASSERT_EQ(cut.status, 1) << cut.err;
  ASSERT_EQ(std::remove(path("REPORT.TXT").c_str()), 0);

  Dialogue dialogue = start(sewpart_program(), {"-interactive", "A:REPORT01.spt"});
  ASSERT_TRUE(dialogue.started());
  const std::string seen = hold_dialogue(
      dialogue,
      {{prompt("REPORT02.spt", "A:"), "", "", reading("A:REPORT02.spt", 12271)},
       {prompt("REPORT03.spt", "A:"), "B:\\SETS", "", reading("B:\\SETS\\REPORT03.spt", 5462)}});
  const int status = dialogue.finish();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(dialogue.screen(), kUsingBuffer + reading("A:REPORT01.spt", 12267) + seen +
                                   join_summary(30000, "REPORT.TXT"));
  EXPECT_EQ(read_file("REPORT.TXT"), source_);
}

// Ctrl-D at the second question, or the input pipe closed: the run ends at once with a fatal
// message naming that part, and part 02 is never written.
TEST_P(InteractiveTerminal, EndOfInputAtAQuestionEndsTheRun) {
  write_report();

  Dialogue dialogue = start(cutpart_program(), {"-interactive", "REPORT.TXT"});
  ASSERT_TRUE(dialogue.started());
  hold_dialogue(dialogue, {{prompt("REPORT01.spt"), "A:", "", ""}});
  ASSERT_TRUE(dialogue.wait_for(prompt("REPORT02.spt", "A:"))) << dialogue.screen();
  ASSERT_TRUE(dialogue.is_waiting());
  dialogue.end_input();
  const int status = dialogue.finish();

  EXPECT_EQ(status, 1);
  const std::string screen = dialogue.screen();
  const std::string after_prompt = screen.substr(screen.find(prompt("REPORT02.spt", "A:")) +
                                                 prompt("REPORT02.spt", "A:").size());
  EXPECT_EQ(after_prompt.rfind("Fatal error", 0), 0u) << screen;
  EXPECT_NE(after_prompt.find("REPORT02.spt"), std::string::npos) << screen;
  EXPECT_EQ(after_prompt.find("Enter path"), std::string::npos) << "asked again: " << screen;
  EXPECT_EQ(files(), (std::vector<std::string>{"A:REPORT01.spt", "REPORT.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(Console, InteractiveTerminal,
                         ::testing::Values(Console::terminal, Console::pipes),
                         [](const ::testing::TestParamInfo<Console>& info) {
                           return std::string(console_name(info.param));
                         });

}  // namespace
}  // namespace cli
