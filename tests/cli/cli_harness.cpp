/*
 * Starts the programs under test and builds the exact text and bytes that their runs are compared
 * with. Environment settings, read again at each call, choose the programs, the launcher and the
 * console line ends. A run goes from the fixture through `run` and `launch_command` to
 * `run_command`, with the test's own directory as working directory. The text builders write plain
 * "\n", so a caller passes their result through `console` before comparing it with captured
 * output. The fixture makes its directory in `SetUp`, and the file helpers resolve names beneath
 * it until `TearDown`.
 */
#include "cli_harness.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cli {

namespace {

// A variable that is set but empty counts as unset, so the caller gets the fallback in both cases.
std::string setting(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// Splits at white space only and knows no quoting, so a launcher whose path holds a blank comes
// apart into two words. Empty text gives no words.
std::vector<std::string> split_words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) {
    words.push_back(word);
  }
  return words;
}

}  // namespace

void remove_tree(const std::string& path) {
  struct stat st;
  // lstat looks at a link itself. With stat, a link to a directory would be entered and the files
  // at its target deleted. A path that does not exist is left without complaint.
  if (lstat(path.c_str(), &st) != 0) {
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // Following "." would recurse into the same directory again, and ".." would climb out and
        // delete the parent's contents.
        if (name != "." && name != "..") {
          remove_tree(path + "/" + name);
        }
      }
      closedir(dir);
    }
    // rmdir takes only an empty directory, which is why the entries go first. Its result is
    // ignored: an entry that could not be removed leaves its parent directories standing too.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

std::string read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that did not open inserts nothing here, so the caller cannot tell a missing file from
  // an empty one.
  bytes << file.rdbuf();
  return bytes.str();
}

std::string cutpart_program() {
  return setting("PARTSET_TEST_CUTPART", PARTSET_CUTPART);
}
std::string sewpart_program() {
  return setting("PARTSET_TEST_SEWPART", PARTSET_SEWPART);
}

bool testing_windows_build() {
  return setting("PARTSET_TEST_HOST", "") == "windows";
}

std::string launcher() {
  return setting("PARTSET_TEST_LAUNCHER", "");
}

bool launcher_in_use() {
  return !launcher().empty();
}

std::string make_scratch_directory(const std::string& prefix, const std::string& parent) {
  std::string templ =
      (parent.empty() ? setting("TMPDIR", "/tmp") : parent) + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, and `templ`
  // then holds the finished path.
  if (mkdtemp(templ.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a directory " << templ << ": " << std::strerror(errno);
    return "";
  }
  return templ;
}

namespace {

// Why Windows reads `name` otherwise than a POSIX host; empty when it reads it alike.
std::string windows_reading_of(const std::string& name) {
  // This test comes before the character scan, which would also stop at the ':'. "C:x" is thus
  // reported as a drive, while "ab:c" falls through and is reported for its colon. The cast keeps
  // a negative char out of isalpha, where it would be undefined.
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
  // Runs one step past the last character so that the end of the name closes a component as a
  // separator does: "a./b" is caught at the '/', "b." at the end. "." and ".." are exempt, being
  // directory references.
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
  // The result is an absolute Windows path only when `program` begins with '/': "a/b" would give
  // "Z:a\b".
  std::string shown = "Z:" + program;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

std::vector<std::string> launch_command(const std::string& program,
                                        const std::vector<std::string>& arguments) {
  // Without a launcher this is empty and the program becomes the first word. The program and its
  // arguments are appended whole, so blanks inside them survive.
  std::vector<std::string> command = split_words(launcher());
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::string console(const std::string& text) {
  // Only the exact value "1" turns the conversion on. Apply it once per text: a second pass would
  // turn "\r\n" into "\r\r\n".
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
  return run_command(launch_command(program, arguments), cwd, options);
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
      // A plain char may be negative, and its shifted value would then index before the digits. As
      // an unsigned byte, '@' (0x40) gives "Byte40".
      const auto byte = static_cast<unsigned char>(c);
      return std::string("Byte") + digits[byte >> 4] + digits[byte & 15];
    }
  }
}

// Explicit ASCII ranges keep the answer independent of the locale and accept any char value.
// GoogleTest takes only letters, digits and '_' in a parameter name.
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
      // A separator goes in only where a run of letters and digits begins after something else;
      // each spelt-out character is a part of its own. "--x1" grows as "Dash", "Dash_Dash",
      // "Dash_Dash_x", "Dash_Dash_x1".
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
  // The multiplier is odd, so different seeds give different starting states modulo 2^32; unsigned
  // overflow simply wraps. The same seed repeats the same bytes, and a longer result begins with
  // the shorter one.
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat quickly: the lowest
    // byte has a period of at most 256, which would make slices look alike.
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string part_number_field(int number) {
  if (number >= 100) {
    return std::to_string(number);
  }
  // Two digits for 0 to 99: 7 gives '0' and '7'. A negative number would give characters that are
  // not digits.
  return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

std::string first_part_header(const std::string& name_field, const std::string& count_field) {
  return "Split:" + name_field + "=" + count_field + "=0|";
}

std::string later_part_header(const std::string& name_field, const std::string& number_field) {
  return "Sp:" + name_field + "=" + number_field + "|";
}

std::string part_name(const std::string& base, int number, const std::string& extension) {
  return base + part_number_field(number) + extension;
}

std::string prompt(const std::string& part_name, const std::string& shown_default) {
  return "Enter path for " + part_name + " (Return for " + shown_default + ") :\n";
}

const char kUsingBuffer[] = "Using buffer size of 32768 bytes.\n";

std::string file_size_note(const std::string& value, int kilobytes) {
  return "Note: -filesize " + value + " is read as " + std::to_string(kilobytes) +
         " K (its low 16 bits); a part is at most 32767 K.\n";
}

std::string file_size_line(int64_t part_size) {
  return "Using file size of " + std::to_string(part_size) + " bytes.\n";
}

std::string split_head(int64_t part_size) {
  return file_size_line(part_size) + kUsingBuffer;
}

std::string writing(const std::string& part_path) {
  return "Writing data to " + part_path + "\n";
}

std::string split_summary(int64_t bytes, int files, const std::string& first_part) {
  return std::to_string(bytes) + " bytes written to " + std::to_string(files) +
         " files.\nUse : sewpart " + first_part + " \nto restore file.\n";
}

std::string reading(const std::string& part_path, int64_t data_bytes) {
  return "Reading data from " + part_path + "....." + std::to_string(data_bytes) + " bytes\n";
}

std::string join_summary(int64_t bytes, const std::string& output_name) {
  return std::to_string(bytes) + " bytes written to file " + output_name + "\n";
}

std::string info_line(const std::string& part_path, int64_t data_bytes) {
  return "    " + part_path + "..." + std::to_string(data_bytes) + " bytes\n";
}

std::string checksum_list_beside(const std::string& first_part_path) {
  // When no separator is found, npos + 1 wraps round to 0. For A\REPORT01.spt, `start` is 2,
  // `stem_end` 10 and `base_end` 8, which drops the two digits. Searching for the dot from `start`
  // ignores dots in directory names, and a stem shorter than two characters leaves just ".sha256".
  const size_t start = first_part_path.find_last_of("\\:/") + 1;  // 0 when there is none
  const size_t stem_end = std::min(first_part_path.find('.', start), first_part_path.size());
  const size_t base_end = stem_end >= start + 2 ? stem_end - 2 : start;
  return first_part_path.substr(0, base_end) + ".sha256";
}

std::string info_report(const std::string& output_name, const std::vector<InfoLine>& parts) {
  std::string report = "\n\nInformation :\n\n    Output filename is " + output_name + "\n";
  // The list's path is derived from the first part, so without parts there is no line, and front()
  // must not be called.
  if (!parts.empty()) {
    report += "    No checksum list " + checksum_list_beside(parts.front().part_path) +
              ": the data of the parts are not checked\n";
  }
  for (const InfoLine& part : parts) {
    report += info_line(part.part_path, part.data_bytes);
  }
  return report;
}

std::string info_total(int64_t bytes, int files) {
  return "\nTotal of " + std::to_string(bytes) + " bytes contained in " + std::to_string(files) +
         " files.\n";
}

std::string default_size_part(const std::string& name_field, const std::string& source, int number,
                              int count) {
  // The count is written unpadded, so a one-digit count under a ten-byte name makes a header of 21
  // bytes, and 12288 - 21 = 12267 are left for data. A later header has 17 bytes, which leaves
  // 12271.
  if (number == 1) {
    return first_part_header(name_field, std::to_string(count)) + source.substr(0, kFirstPartData);
  }
  // Part 2 starts at 12267 and part 3 at 12267 + 12271 = 24538. substr shortens the last part to
  // what remains (5462 of 30000 bytes) but throws when `start` lies beyond the source's end.
  const size_t start = kFirstPartData + kLaterPartData * static_cast<size_t>(number - 2);
  return later_part_header(name_field, part_number_field(number)) +
         source.substr(start, kLaterPartData);
}

std::string letter_part(const std::string& letter, int number) {
  return default_size_part("LETTER.DOC", letter, number, 3);
}

std::vector<std::string> with_info(bool information, std::vector<std::string> arguments) {
  if (information) {
    arguments.insert(arguments.begin(), "-info");
  }
  return arguments;
}

size_t occurrences(const std::string& text, const std::string& wanted) {
  size_t found = 0;
  // Moving on by one character counts overlapping matches as well: "aa" stands twice in "aaa".
  for (size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
    ++found;
  }
  return found;
}

void CliTest::SetUp() {
  dir_ = make_scratch_directory("partset-test");
  // A fatal failure here makes GoogleTest skip the test body but still call TearDown, which is why
  // that checks for an empty `dir_`.
  ASSERT_FALSE(dir_.empty());
}

void CliTest::TearDown() {
  // A failed test keeps its directory for inspection, and the path is printed. A skipped test has
  // no failure, so its directory goes.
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
  // ASSERT_ macros need a function returning void, and they leave only this helper: the calling
  // test body carries on after a failure.
  ASSERT_TRUE(file.good()) << "cannot write " << path(name);
}

std::string CliTest::read_file(const std::string& name) const {
  return read_whole_file(path(name));
}

bool CliTest::exists(const std::string& name) const {
  struct stat st;
  // lstat also finds a link whose target is missing, so a leftover link counts as existing.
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
      // A symbolic link to a directory is listed without the '/', since lstat does not follow it.
      if (lstat((where + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        name += '/';
      }
      names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order, and tests compare the whole list. A directory that cannot be opened
  // gives the same empty list as an empty one.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace cli
