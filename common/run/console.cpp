// Console output: every message of the programs reaches standard output or standard error here.
#include "run/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/platform.h"

namespace {

// Set once anything printed on standard output failed to reach it.
bool standard_output_failed = false;

// The text that `format` makes of `args`.
std::string format_text(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) {
    return std::string();
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

bool print_on(platform::ConsoleStream stream, const std::string& text) {
  const bool written = platform::write_console(stream, text);
  if (!written && stream == platform::ConsoleStream::output) {
    standard_output_failed = true;
  }
  return written;
}

}  // namespace

void print_out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  print_on(platform::ConsoleStream::output, text);
}

bool print_err(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  return print_on(platform::ConsoleStream::error, text);
}

void print_progress(platform::ConsoleStream stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = format_text(format, args);
  va_end(args);
  print_on(stream, text);
}

bool standard_output_was_written() {
  return !standard_output_failed;
}
