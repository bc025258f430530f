// Messages that both programs print, each written in this one place.
#pragma once

#include <cstdint>
#include <string>

#include "run/console.h"

// "Fatal error opening <path> for input.", or, when the open failed only because the process
// could hold no more open files, a message that says so.
void print_open_for_input_failed(const std::string& path);
// "Fatal error opening <path> for output.", or the message for too many open files as above.
void print_open_for_output_failed(const std::string& path);
// "Fatal error while writing <path>"
void print_write_failed(const std::string& path);
// "Fatal error while reading <path>": the file could not be read (not an early end of file).
void print_read_failed(const std::string& path);

// True when a report printed on standard output reached it in full; else prints "Fatal error
// while writing standard output; the report could not be shown in full."
bool report_reached_standard_output();

// "Fatal error, the program ran out of memory; ...": an allocation failed (std::bad_alloc).
void print_out_of_memory();
