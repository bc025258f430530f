// What the module's exports answer besides their results. The page reads these numbers from
// the module (web_page_values), never from a copy of its own.
#pragma once

#include <cstdint>

// web_check_part: no list stands beside part 01.
inline constexpr int32_t kNoChecksumList = -1;
// web_check_part: the list cannot be used; the joiner's refusal is printed.
inline constexpr int32_t kChecksumListRefused = -2;

// web_judge_first_part and web_judge_part: what the joiner's rules say of one part of a set.
enum class PartJudgement : int32_t {
  ok = 0,
  no_split_header = 1,     // part 01 does not begin with a first part's header
  count_too_large = 2,     // part 01 announces more parts than a set holds
  split_unfinished = 3,    // part 01 is from a split that did not finish
  count_below_one = 4,     // part 01 announces fewer than one part
  not_a_part_size = 5,     // part 01 of a set of two or more parts is not a part size
  bad_header = 6,          // a later part does not begin with a later part's header
  other_set = 7,           // a later part's header names another file
  wrong_number = 8,        // a later part's header holds another number
  not_the_first_size = 9,  // a part before the last is not as long as part 01
  longer_than_first = 10,  // the last part is longer than part 01
};
