// The programs' messages: standard output for progress and dialogue, standard error for
// everything else. Text goes through the C streams, so a host whose console wants carriage
// return plus line feed gets them from its text mode.
#pragma once

#if defined(__GNUC__)
#define CONSOLE_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define CONSOLE_PRINTF_FORMAT
#endif

// Prints on standard output.
void print_out(const char* format, ...) CONSOLE_PRINTF_FORMAT;

// Prints on standard error. Standard output is flushed first, so that both streams shown on
// one screen keep the order of the calls.
void print_err(const char* format, ...) CONSOLE_PRINTF_FORMAT;
