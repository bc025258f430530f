// Line input from standard input, the same on every host: the C streams already give a line end
// as '\n' (a Windows console's carriage return plus line feed included).
#include <cerrno>
#include <cstdio>
#include <string>

#include "run/console.h"

ConsoleLine read_console_line(std::string& line) {
  std::fflush(stdout);
  line.clear();
  // Enough to tell an acceptable answer from one that is too long; the rest is read and dropped.
  constexpr size_t kKept = 1024;
  // A Ctrl-Z ends the input for good: nothing after it is read, not even the rest of its line.
  static bool input_ended = false;
  if (input_ended) {
    return ConsoleLine::ended;
  }
  bool got_any = false;
  for (;;) {
    const int c = std::getchar();
    if (c == EOF && std::ferror(stdin)) {
      if (errno != EINTR) {
        return ConsoleLine::failed;
      }
      // A signal broke the wait: nothing was read, so ask again.
      std::clearerr(stdin);
      continue;
    }
    if (c == EOF || c == 0x1A) {
      input_ended = c == 0x1A;
      break;
    }
    got_any = true;
    if (c == '\n') {
      break;
    }
    if (line.size() < kKept) {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return got_any ? ConsoleLine::read : ConsoleLine::ended;
}
