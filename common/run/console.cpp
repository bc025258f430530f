// Console output: every message of the programs reaches standard output or standard error here.
#include "run/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/platform.h"

namespace {

// Set once anything printed on standard output failed to reach it.
bool standard_output_failed = false;

// What is printed on standard output while it is held, not written yet.
bool standard_output_held = false;
std::string held_output;

// The held text written once it reaches this many bytes.
constexpr size_t kHeldOutputLength = 16384;

void write_held_output() {
  if (!held_output.empty() &&
      !platform::write_console(platform::ConsoleStream::output, held_output)) {
    standard_output_failed = true;
  }
  held_output.clear();
}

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
  if (stream == platform::ConsoleStream::output && standard_output_held) {
    held_output += text;
    if (held_output.size() >= kHeldOutputLength) {
      write_held_output();
    }
    return !standard_output_failed;
  }
  // What standard error shows comes after what standard output was given before it.
  write_held_output();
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

void hold_standard_output(bool hold) {
  standard_output_held = hold && platform::console_writes_are_system_calls();
  if (!hold) {
    write_held_output();
  }
}

bool standard_output_was_written() {
  write_held_output();
  return !standard_output_failed;
}
