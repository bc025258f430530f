// The text header at the start of every part file.
//
// Part 01:  "Split:" name-field "=" count "=" "0" "|"
// Part NN:  "Sp:" name-field "=" NN "|"   (NN: 02 to 99, then 100 to 32767)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kFirstPartTag = "Split:";
inline constexpr std::string_view kContinuationTag = "Sp:";
inline constexpr char kHeaderTerminator = '|';
inline constexpr char kFieldSeparator = '=';

// The joiner reads at most this many bytes of a header; the splitter never writes a longer one.
inline constexpr size_t kMaxHeaderLength = 300;

// The largest part size, in K (the -filesize value, kept as a signed 16-bit number). Part 01
// of a set of two or more parts is exactly the part size: a whole number of K up to this.
inline constexpr int32_t kLargestFileSizeK = 32767;

// The most parts a set can hold: the part count and the part numbers are signed 16-bit numbers.
inline constexpr int kMaxParts = 32767;

std::string build_first_part_header(std::string_view name_field, int part_count);

// The count field that marks a set whose split has not finished: as many zeros as the part
// count has digits, so that the real count later takes its place without moving a byte. The
// joiner refuses a part 01 whose count field holds only zeros.
std::string unfinished_count_field(int part_count);
// Where the count field begins in a first-part header with a name field of this length.
size_t count_field_offset(size_t name_field_length);
std::string build_continuation_header(std::string_view name_field, std::string_view number_text);

// Length of the first-part header for a name field of this length and this part count.
size_t first_part_header_length(size_t name_field_length, int64_t part_count);
// Length of the continuation header of part `part_number` for a name field of this length.
size_t continuation_header_length(size_t name_field_length, int64_t part_number);

// True when a name field can stand in a header: it holds neither '=' nor '|'.
bool name_field_is_storable(std::string_view name_field);

// The header as read from the start of a part file: the bytes up to and including the first
// '|', or the first 300 bytes when none of them is a '|'. `start` is what the file holds from
// its first byte (it may be shorter than 300 bytes).
std::string_view take_header(std::string_view start);

struct FirstPartHeader {
  std::string name_field;
  int16_t part_count = 0;
  int64_t written_part_count = 0;  // the count field read without the 16-bit reduction
  bool split_unfinished = false;   // the count field is zeros only: the split did not finish
  size_t length = 0;               // header bytes, terminator included; the data begin here
};

enum class FirstHeaderCheck {
  ok,
  no_split_header,  // wrong tag, or fields not complete within the header
};

FirstHeaderCheck check_first_part_header(std::string_view header, FirstPartHeader& result);

enum class ContinuationHeaderCheck {
  ok,
  bad_header,      // wrong tag, or fields not complete within the header
  name_mismatch,   // name field differs from part 01's
  incorrect_part,  // number field is not the expected part number
};

// True when `header` is a first-part or a continuation header whose name field is
// `name_field`: the file it starts is a part of that set (whatever its number).
bool header_names_set(std::string_view header, std::string_view name_field);

ContinuationHeaderCheck check_continuation_header(std::string_view header,
                                                  std::string_view first_name_field,
                                                  int16_t expected_part_number,
                                                  size_t& header_length);
