// Part files as the tests make them by hand, and as a split that did not finish leaves them.
#pragma once

#include <string>

namespace cli {

// Part 01 as a split that stopped leaves it: the count field of its header holds zeros, as many
// as the count has digits, and every other byte is as in the complete part.
inline std::string unfinished_part_01(std::string part) {
  const size_t count_start = part.find('=') + 1;
  const size_t count_end = part.find('=', count_start);
  part.replace(count_start, count_end - count_start, std::string(count_end - count_start, '0'));
  return part;
}

// The part size of the hand-made sets: part 01 of a set of two or more parts is a whole number
// of K, so these sets use the smallest.
constexpr size_t kHandMadePartSize = 1024;

// A hand-made part of `size` bytes: `header`, `text`, then filler bytes up to the size.
inline std::string filled_part(const std::string& header, const std::string& text,
                               size_t size = kHandMadePartSize) {
  std::string part = header + text;
  part.resize(size, '.');
  return part;
}

// The data of a hand-made part: what follows its header (the bytes after the first '|').
inline std::string data_of(const std::string& part) {
  return part.substr(part.find('|') + 1);
}

}  // namespace cli
