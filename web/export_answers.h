// What the module's exports answer besides their results. The page reads these numbers from
// the module (web_page_values), never from a copy of its own.
#pragma once

#include <cstdint>

// web_check_part: no list stands beside part 01.
inline constexpr int32_t kNoChecksumList = -1;
// web_check_part: the list cannot be used; the joiner's refusal is printed.
inline constexpr int32_t kChecksumListRefused = -2;
