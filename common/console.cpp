/*
 * Formats printf-style messages to the C streams, flushing standard output before an error so
 * earlier text comes first.
 */
#include "console.h"

#include <cstdarg>
#include <cstdio>

void print_out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
}

void print_err(const char* format, ...) {
  std::fflush(stdout);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}
