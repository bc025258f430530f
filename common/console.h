// The programs' messages: standard output for progress and dialogue, standard error for
// everything else. Each call's text is written at once and whole (the platform layer's console
// writer; on a host whose console wants carriage return plus line feed, through the C stream's
// text mode), so the two streams keep the order of the calls and a question is seen before an
// answer is read. A line that cannot be shown does not stop the run: the callers decide.
#pragma once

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

// Where a run's progress lines go: standard output, or standard error when standard output
// carries the data itself (the joiner writing its output to standard output).
enum class ProgressStream { standard_output, standard_error };

// Prints a progress line on `stream`.
void print_progress(ProgressStream stream, const char* format, ...) CONSOLE_PRINTF_FORMAT_AFTER_ONE;

// Tells whether everything printed on standard output so far reached it.
bool standard_output_was_written();
