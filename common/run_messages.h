// Messages that both programs print, each written in this one place.
#pragma once

#include <cstdint>
#include <string>

#include "console.h"

// "Fatal error opening <path> for input."
void print_open_for_input_failed(const std::string& path);
// "Fatal error opening <path> for output."
void print_open_for_output_failed(const std::string& path);
// "Fatal error while writing <path>"
void print_write_failed(const std::string& path);
// "Fatal error while reading <path>": the file could not be read (not an early end of file).
void print_read_failed(const std::string& path);

// Prepares the process for a run (the standard descriptors and the signals of the platform
// layer). Prints the fatal message and returns false when that cannot be done.
bool prepare_process_for_run();
