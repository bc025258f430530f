// The -interactive dialogue the way a person has it: the program runs on a terminal (a
// pseudo-terminal this test opens) or with its output going into a pipe, and each answer is
// typed only once its question is on the screen, as when disks are changed between parts. A
// prompt that is not shown before the program waits makes these tests fail within seconds
// instead of hanging.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// How long a step may take before the test gives up on the program.
constexpr auto kPatience = std::chrono::seconds(5);
// How long a waiting program must stay silent to count as waiting.
constexpr int kQuietMilliseconds = 200;
// More than a dialogue ever shows: a program that prints this much is not asking questions.
constexpr size_t kMostShown = 1 << 20;

std::string prompt(const std::string& part_name, const std::string& shown_default) {
  return "Enter path for " + part_name + " (Return for " + shown_default + ") :\n";
}

[[noreturn]] void exec_in(const std::string& cwd, std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  if (chdir(cwd.c_str()) != 0) {
    _exit(126);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

// How the program's console is attached.
enum class Console {
  terminal,  // standard input, output and error on one pseudo-terminal
  pipes,     // standard input from a pipe; standard output and error into another
};

const char* console_name(Console console) {
  return console == Console::terminal ? "terminal" : "pipes";
}

// One run of a program that the test talks to: it reads what the program shows and types
// answers. The program is killed if it is still running when the run is dropped.
class Dialogue {
 public:
  Dialogue(Console console, const std::vector<std::string>& command, const std::string& cwd)
      : console_(console) {
    if (console == Console::terminal) {
      start_on_terminal(command, cwd);
    } else {
      start_on_pipes(command, cwd);
    }
  }

  ~Dialogue() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close_fd(screen_fd_);
    if (keyboard_fd_ != screen_fd_) {
      close_fd(keyboard_fd_);
    }
  }

  Dialogue(const Dialogue&) = delete;
  Dialogue& operator=(const Dialogue&) = delete;

  bool started() const { return pid_ > 0; }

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
    const size_t shown = screen_.size();
    const auto until = Clock::now() + std::chrono::milliseconds(kQuietMilliseconds);
    while (Clock::now() < until) {
      if (!read_some(until)) {
        break;
      }
    }
    return screen_.size() == shown && waitpid(pid_, nullptr, WNOHANG) == 0;
  }

  // Types `keys` on the keyboard.
  void type(const std::string& keys) {
    ASSERT_EQ(write(keyboard_fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The end of input at the keyboard: Ctrl-D on a terminal, the pipe closed otherwise.
  void end_input() {
    if (console_ == Console::terminal) {
      type("\x04");
    } else {
      close_fd(keyboard_fd_);
    }
  }

  // Reads the rest of what the program shows and waits for it to end. The exit status, or -1
  // when it did not end in time or ended by a signal.
  int finish() {
    const auto deadline = Clock::now() + kPatience;
    while (read_some(deadline)) {
    }
    while (Clock::now() < deadline) {
      int status = 0;
      const pid_t ended = waitpid(pid_, &status, WNOHANG);
      if (ended == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    screen_.resize(std::min(screen_.size(), kMostShown / 512));
    ADD_FAILURE() << "the program did not end in time; it showed first:\n" << screen();
    return -1;
  }

  // Everything shown so far, with the terminal's carriage returns before line feeds removed.
  std::string screen() const {
    std::string text;
    for (size_t i = 0; i < screen_.size(); ++i) {
      if (!(screen_[i] == '\r' && i + 1 < screen_.size() && screen_[i + 1] == '\n')) {
        text += screen_[i];
      }
    }
    return text;
  }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }

  void start_on_terminal(const std::vector<std::string>& command, const std::string& cwd) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0) << std::strerror(errno);
    screen_fd_ = keyboard_fd_ = master;
    ASSERT_EQ(grantpt(master), 0) << std::strerror(errno);
    ASSERT_EQ(unlockpt(master), 0) << std::strerror(errno);
    const char* slave_name = ptsname(master);
    ASSERT_NE(slave_name, nullptr);
    const std::string slave_path = slave_name;
    std::fflush(nullptr);
    pid_ = fork();
    ASSERT_GE(pid_, 0) << std::strerror(errno);
    if (pid_ == 0) {
      setsid();
      const int slave = open(slave_path.c_str(), O_RDWR);
      if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) {
        _exit(125);
      }
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(slave);
      close(master);
      exec_in(cwd, command);
    }
  }

  void start_on_pipes(const std::vector<std::string>& command, const std::string& cwd) {
    int keyboard[2], screen[2];
    ASSERT_EQ(pipe(keyboard), 0) << std::strerror(errno);
    ASSERT_EQ(pipe(screen), 0) << std::strerror(errno);
    std::fflush(nullptr);
    pid_ = fork();
    ASSERT_GE(pid_, 0) << std::strerror(errno);
    if (pid_ == 0) {
      dup2(keyboard[0], 0);
      dup2(screen[1], 1);
      dup2(screen[1], 2);
      close(keyboard[0]);
      close(keyboard[1]);
      close(screen[0]);
      close(screen[1]);
      exec_in(cwd, command);
    }
    close(keyboard[0]);
    close(screen[1]);
    keyboard_fd_ = keyboard[1];
    screen_fd_ = screen[0];
    signal(SIGPIPE, SIG_IGN);  // a program that ended early must fail the test, not kill it
  }

  // Reads what the program shows next, waiting at most until `deadline`. False when nothing
  // came by then, the program's side is closed, or it has shown far too much.
  bool read_some(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || screen_fd_ < 0 || screen_.size() > kMostShown) {
      return false;
    }
    pollfd fd{screen_fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready <= 0) {
      return false;
    }
    char buffer[4096];
    const ssize_t got = read(screen_fd_, buffer, sizeof buffer);
    if (got <= 0) {
      // End of the pipe, or EIO once the terminal's last user is gone.
      return false;
    }
    screen_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  Console console_;
  pid_t pid_ = -1;
  int screen_fd_ = -1;
  int keyboard_fd_ = -1;
  std::string screen_;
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
      dialogue,
      {{prompt("REPORT01.spt", "current directory"), "A:", "A:REPORT01.spt",
        "Writing data to A:REPORT01.spt\n"},
       {prompt("REPORT02.spt", "A:"), "", "A:REPORT02.spt", "Writing data to A:REPORT02.spt\n"},
       {prompt("REPORT03.spt", "A:"), "B:\\SETS", "B:/SETS/REPORT03.spt",
        "Writing data to B:\\SETS\\REPORT03.spt\n"}});
  const int status = dialogue.finish();

  EXPECT_EQ(status, 1);
  EXPECT_EQ(dialogue.screen(),
            "Using file size of 12288 bytes.\n"
            "Using buffer size of 32768 bytes.\n" +
                seen +
                "30055 bytes written to 3 files.\n"
                "Use : sewpart REPORT01.spt \n"
                "to restore file.\n");
  EXPECT_EQ(read_file("A:REPORT01.spt"), "Split:REPORT.TXT=3=0|" + source_.substr(0, 12267));
  EXPECT_EQ(read_file("A:REPORT02.spt"), "Sp:REPORT.TXT=02|" + source_.substr(12267, 12271));
  EXPECT_EQ(read_file("B:/SETS/REPORT03.spt"), "Sp:REPORT.TXT=03|" + source_.substr(24538));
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
      {{prompt("REPORT02.spt", "A:"), "", "", "Reading data from A:REPORT02.spt.....12271 bytes\n"},
       {prompt("REPORT03.spt", "A:"), "B:\\SETS", "",
        "Reading data from B:\\SETS\\REPORT03.spt.....5462 bytes\n"}});
  const int status = dialogue.finish();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(dialogue.screen(),
            "Using buffer size of 32768 bytes.\n"
            "Reading data from A:REPORT01.spt.....12267 bytes\n" +
                seen + "30000 bytes written to file REPORT.TXT\n");
  EXPECT_EQ(read_file("REPORT.TXT"), source_);
}

// Ctrl-D at the second question, or the input pipe closed: the run ends at once with a fatal
// message naming that part, and part 02 is never written.
TEST_P(InteractiveTerminal, EndOfInputAtAQuestionEndsTheRun) {
  write_report();

  Dialogue dialogue = start(cutpart_program(), {"-interactive", "REPORT.TXT"});
  ASSERT_TRUE(dialogue.started());
  hold_dialogue(dialogue, {{prompt("REPORT01.spt", "current directory"), "A:", "", ""}});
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
