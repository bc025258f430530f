// The programs' console: messages out, answer lines in. Standard output carries progress and
// dialogue, standard error everything else. Each call's text is written at once and whole (the
// platform layer's console writer; on a host whose console wants carriage return plus line
// feed, through the C stream's text mode), so the two streams keep the order of the calls and a
// question is seen before an answer is read. A line that cannot be shown does not stop the run:
// the callers decide.
#pragma once

#include <string>

#include "host/platform.h"

#if defined(__GNUC__)
#define CONSOLE_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#define CONSOLE_PRINTF_FORMAT_AFTER_ONE __attribute__((format(printf, 2, 3)))
#else
#define CONSOLE_PRINTF_FORMAT
#define CONSOLE_PRINTF_FORMAT_AFTER_ONE
#endif

// Prints on standard output.
void print_out(const char* format, ...) CONSOLE_PRINTF_FORMAT;

// Prints on standard error. True when the whole text reached it.
bool print_err(const char* format, ...) CONSOLE_PRINTF_FORMAT;

// Prints a progress line, or a line of the per-part dialogue, on `stream`: standard output, or
// standard error when standard output carries the data itself (the joiner writing its output to
// standard output).
void print_progress(platform::ConsoleStream stream, const char* format,
                    ...) CONSOLE_PRINTF_FORMAT_AFTER_ONE;

// Holds what is printed on standard output and writes it a few KiB at a time (a report of the
// 32767 parts of the largest set then takes a few writes, not one a line), until `hold` is
// false again. Whatever is printed on standard error first writes what is held, so that the two
// streams keep their order. Never while a question waits for an answer. Where console writes are
// not system calls (the browser page), nothing is held.
void hold_standard_output(bool hold);

// Tells whether everything printed on standard output so far reached it (writing what is held
// first).
bool standard_output_was_written();

// What came of reading a line from standard input.
enum class ConsoleLine { read, ended, failed };

// Reads one line from standard input, without its line end (a carriage return before the line
// feed is dropped too). Standard output is flushed first, so that a question is seen before the
// program waits. A read interrupted by a signal is done again. Returns ended when the input
// ends (or a Ctrl-Z byte comes) before a line, failed when the host reports a read failure;
// after a Ctrl-Z every later call returns ended.
ConsoleLine read_console_line(std::string& line);
