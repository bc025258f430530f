#include "cli_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cli {

namespace {

std::string setting(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

std::vector<std::string> split_words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) {
    words.push_back(word);
  }
  return words;
}

void remove_tree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
          remove_tree(path + "/" + name);
        }
      }
      closedir(dir);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Reads both pipes to their ends without letting either fill up.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open_count;
        }
      }
    }
  }
}

}  // namespace

std::string cutpart_program() {
  return setting("PARTSET_TEST_CUTPART", PARTSET_CUTPART);
}
std::string sewpart_program() {
  return setting("PARTSET_TEST_SEWPART", PARTSET_SEWPART);
}

bool testing_windows_build() {
  return setting("PARTSET_TEST_HOST", "") == "windows";
}

namespace {

// Why Windows reads `name` otherwise than a POSIX host; empty when it reads it alike.
std::string windows_reading_of(const std::string& name) {
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
    return "on Windows " + name.substr(0, 2) + " is a drive, not part of a name (" + name +
           "); windows_drives_test maps real drives";
  }
  for (char c : name) {
    if (std::strchr("<>:\"|?*", c) != nullptr) {
      return std::string("Windows allows no '") + c + "' in a file name (" + name + ")";
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      return "Windows allows no control character in a file name (" + name + ")";
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      return "the Windows build takes names in the ANSI code page, which need not hold " + name;
    }
  }
  std::string component;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (!component.empty() && component.back() == '.' && component != "." && component != "..") {
        return "Windows drops the trailing dot of " + component;
      }
      component.clear();
    } else {
      component += name[i];
    }
  }
  return "";
}

}  // namespace

std::string posix_only_names(const std::vector<std::string>& names) {
  if (!testing_windows_build()) {
    return "";
  }
  for (const std::string& name : names) {
    std::string reason = windows_reading_of(name);
    if (!reason.empty()) {
      return reason;
    }
  }
  return "";
}

std::string shown_program_name(const std::string& program) {
  if (!testing_windows_build()) {
    return program;
  }
  std::string shown = "Z:" + program;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

std::vector<std::string> launch_command(const std::string& program,
                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> command = split_words(setting("PARTSET_TEST_LAUNCHER", ""));
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::string console(const std::string& text) {
  if (setting("PARTSET_TEST_CRLF", "0") != "1") {
    return text;
  }
  std::string converted;
  for (char c : text) {
    if (c == '\n') {
      converted += '\r';
    }
    converted += c;
  }
  return converted;
}

RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const std::string& cwd, const RunOptions& options) {
  std::vector<std::string> command = launch_command(program, arguments);
  std::vector<char*> argv;
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  // Standard input comes from an unnamed temporary file, so it never blocks the test.
  FILE* input = std::tmpfile();
  if (options.input) {
    std::fwrite(options.input->data(), 1, options.input->size(), input);
  }
  std::fflush(input);
  std::rewind(input);

  int input_pipe[2] = {-1, -1};
  if (options.input_through_pipe) {
    // A pipe holds 64 KiB before a writer waits: the input is written in full before the start.
    if (pipe(input_pipe) != 0 || write(input_pipe[1], options.input.value_or("").data(),
                                       options.input.value_or("").size()) !=
                                     static_cast<ssize_t>(options.input.value_or("").size())) {
      ADD_FAILURE() << "input pipe: " << std::strerror(errno);
      return {};
    }
    close(input_pipe[1]);
  }

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(options.input_through_pipe ? input_pipe[0] : fileno(input), 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (chdir(cwd.c_str()) != 0) {
      _exit(126);
    }
    if (options.output_file) {
      const int output = open(options.output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (output < 0 || dup2(output, 1) < 0) {
        _exit(126);
      }
      close(output);
    }
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                   static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  std::fclose(input);
  if (options.input_through_pipe) {
    close(input_pipe[0]);
  }
  RunResult result;
  drain(out_pipe[0], err_pipe[0], result.out, result.err);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return result;
}

namespace {

// The word for a character that a test name cannot hold.
std::string character_word(char c) {
  switch (c) {
    case '-':
      return "Dash";
    case '/':
      return "Slash";
    case '\\':
      return "Backslash";
    case '.':
      return "Dot";
    case '=':
      return "Equals";
    case ':':
      return "Colon";
    case ' ':
      return "Blank";
    case '?':
      return "QuestionMark";
    case '|':
      return "Bar";
    case '+':
      return "Plus";
    case '_':
      return "Underscore";
    default: {
      const char* digits = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      return std::string("Byte") + digits[byte >> 4] + digits[byte & 15];
    }
  }
}

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string readable_name(const std::string& text) {
  if (text.empty()) {
    return "Empty";
  }
  std::string name;
  bool in_word = false;  // the last part was letters and digits, still open
  for (char c : text) {
    if (is_letter_or_digit(c)) {
      if (!in_word && !name.empty()) {
        name += '_';
      }
      name += c;
      in_word = true;
    } else {
      if (!name.empty()) {
        name += '_';
      }
      name += character_word(c);
      in_word = false;
    }
  }
  return name;
}

std::string pattern_bytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string letter_part(const std::string& letter, int number) {
  switch (number) {
    case 1:
      return "Split:LETTER.DOC=3=0|" + letter.substr(0, 12267);
    case 2:
      return "Sp:LETTER.DOC=02|" + letter.substr(12267, 12271);
    default:
      return "Sp:LETTER.DOC=03|" + letter.substr(24538);
  }
}

void CliTest::SetUp() {
  std::string base = setting("TMPDIR", "/tmp");
  std::string templ = base + "/partset-test-XXXXXX";
  ASSERT_NE(mkdtemp(templ.data()), nullptr) << std::strerror(errno);
  dir_ = templ;
}

void CliTest::TearDown() {
  if (!dir_.empty() && !HasFailure()) {
    remove_tree(dir_);
  } else if (!dir_.empty()) {
    std::fprintf(stderr, "test directory kept: %s\n", dir_.c_str());
  }
}

RunResult CliTest::cutpart(const std::vector<std::string>& arguments, const RunOptions& options) {
  return run(cutpart_program(), arguments, dir_, options);
}

RunResult CliTest::sewpart(const std::vector<std::string>& arguments, const RunOptions& options) {
  return run(sewpart_program(), arguments, dir_, options);
}

std::string CliTest::path(const std::string& name) const {
  return dir_ + "/" + name;
}

void CliTest::write_file(const std::string& name, const std::string& bytes) {
  std::ofstream file(path(name), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << path(name);
}

std::string CliTest::read_file(const std::string& name) const {
  std::ifstream file(path(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool CliTest::exists(const std::string& name) const {
  struct stat st;
  return lstat(path(name).c_str(), &st) == 0;
}

void CliTest::make_directory(const std::string& name) {
  ASSERT_EQ(mkdir(path(name).c_str(), 0777), 0) << std::strerror(errno);
}

std::vector<std::string> CliTest::files(const std::string& directory) const {
  std::vector<std::string> names;
  std::string where = directory.empty() ? dir_ : path(directory);
  if (DIR* dir = opendir(where.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      struct stat st;
      if (lstat((where + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        name += '/';
      }
      names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cli
