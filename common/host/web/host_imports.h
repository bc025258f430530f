// What the page's side of the web host and the module agree on besides the functions' names:
// what a run opens a file for, and what the page answers besides a file number. The page reads
// these values from the module (web_page_values), never from a copy of its own.
#pragma once

#include <cstdint>

// What a run opens a file for.
enum HostOpenMode : int32_t {
  host_open_read = 0,                     // an existing file
  host_open_part_without_truncating = 1,  // an existing file, or a new one
  host_open_existing_for_writing = 2,     // an existing file only
  host_open_new = 3,                      // a new file only
  host_open_for_rewriting = 4,            // an existing file, written over in place
};

// What host_open answers besides a file number, and -1 (refused).
inline constexpr int32_t host_open_no_such_file = -2;  // for host_open_existing_for_writing
inline constexpr int32_t host_open_name_taken = -2;    // for host_open_new
