/*
 * Writes and reads the header line of recovery files and works out where the sections after it
 * lie. Reading goes in stages: the tag, the line's end, the fields in their fixed order, and last
 * whether the numbers agree with each other. The stage that fails decides the result. Writer and
 * reader both take the code's name from code_name, so the name in a header has to match its
 * counts.
 */
#include "format/recovery_header.h"

#include <cstddef>

namespace {

// The code has a distinct point of its field for every part and every recovery file.
constexpr int64_t kLargestCodeLength = 65536;
constexpr int64_t kSmallFieldSize = 256;

// The largest number a field may hold: 18 digits always fit in 64 bits.
constexpr size_t kMostDigits = 18;

std::string_view code_name(int part_count, int recovery_count) {
  return recovery_needs_large_field(part_count, recovery_count) ? kRecoveryCodeLargeField
                                                                : kRecoveryCodeSmallField;
}

// Reads the text up to the next '|' from `rest`, and moves past the '|'. False when there is
// none.
bool take_field(std::string_view& rest, std::string_view& field) {
  const size_t end = rest.find('|');
  if (end == std::string_view::npos) {
    return false;
  }
  field = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

// Reads a number of decimal digits alone into `value`. False for no digits, a non-digit or too
// many digits.
bool read_digits(std::string_view digits, int64_t& value) {
  // The length limit counts leading zeros too, and it keeps the multiplication below from
  // overflowing.
  if (digits.empty() || digits.size() > kMostDigits) {
    return false;
  }
  value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') {
      return false;
    }
    value = value * 10 + (digit - '0');
  }
  return true;
}

// Reads "<key>=<decimal digits>" into `value`. False for another key, no digits, a non-digit or
// too many digits.
bool take_number_field(std::string_view& rest, std::string_view key, int64_t& value) {
  std::string_view field;
  // The size test must come before field[key.size()], which would otherwise read past the end of a
  // field that holds the key alone. In "parts=3" the '=' is at index 5 and the digits start at 6.
  if (!take_field(rest, field) || field.substr(0, key.size()) != key ||
      field.size() <= key.size() || field[key.size()] != '=') {
    return false;
  }
  return read_digits(field.substr(key.size() + 1), value);
}

// True when the numbers are those of a set the splitter writes.
bool header_is_possible(const RecoveryHeader& header, int64_t version, std::string_view code) {
  // The sum of the two counts cannot overflow an int here, because the reader has already refused
  // any count above 65536. The last part may be as long as the others but not longer.
  return version == kRecoveryFormatVersion && !header.stored_name.empty() &&
         header.part_count >= 2 && header.recovery_count >= 1 &&
         header.recovery_count <= kMaxRecoveryFiles &&
         header.part_count + header.recovery_count <= kLargestCodeLength && header.index >= 1 &&
         header.index <= header.recovery_count && header.part_size >= 1 &&
         header.last_part_size >= 1 && header.last_part_size <= header.part_size &&
         code == code_name(header.part_count, header.recovery_count);
}

}  // namespace

std::string recovery_file_name(const PartSetName& set, int index) {
  // The name always gets two digits: index 7 gives "07" and 42 gives "42". An index of 100 would
  // give "00", so it must stay within kMaxRecoveryFiles.
  const char digits[] = {static_cast<char>('0' + index / 10 % 10),
                         static_cast<char>('0' + index % 10), '\0'};
  return set.base_name + std::string(kRecoveryExtension) + digits;
}

bool recovery_needs_large_field(int part_count, int recovery_count) {
  // Widening before the addition keeps large counts from overflowing an int. 253 parts with 3
  // recovery files make 256 and stay in the small field; one more part moves the set to the large
  // one.
  return int64_t{part_count} + recovery_count > kSmallFieldSize;
}

std::string build_recovery_header(const RecoveryHeader& header) {
  // read_recovery_header expects these keys in exactly this order, and a '|' directly before the
  // line feed.
  return std::string(kRecoveryTag) + std::to_string(kRecoveryFormatVersion) + "|" +
         header.stored_name + "|parts=" + std::to_string(header.part_count) +
         "|size=" + std::to_string(header.part_size) +
         "|last=" + std::to_string(header.last_part_size) +
         "|count=" + std::to_string(header.recovery_count) +
         "|index=" + std::to_string(header.index) +
         "|code=" + std::string(code_name(header.part_count, header.recovery_count)) + "|\n";
}

RecoveryLayout recovery_layout(const RecoveryHeader& header, size_t header_length) {
  RecoveryLayout layout;
  layout.part_digests = static_cast<int64_t>(header_length);
  // Each offset is the previous one plus that section's length. An 87-byte header line with 3
  // parts of size 1454080 puts the payload at 87 + 3 * 32 = 183, the own digest at 1454263 and the
  // file's end at 1454295.
  layout.payload =
      layout.part_digests + int64_t{header.part_count} * static_cast<int64_t>(kDigestSize);
  layout.own_digest = layout.payload + header.part_size;
  layout.file_length = layout.own_digest + static_cast<int64_t>(kDigestSize);
  return layout;
}

RecoveryHeaderReading read_recovery_header(std::string_view start, RecoveryHeader& header,
                                           size_t& header_length) {
  if (start.substr(0, kRecoveryTag.size()) != kRecoveryTag) {
    return RecoveryHeaderReading::not_recovery;
  }
  // The line feed must lie within the first kMaxRecoveryHeaderLength bytes; one further on counts
  // as absent, however much of the file `start` holds.
  const size_t line_end = start.substr(0, kMaxRecoveryHeaderLength).find('\n');
  if (line_end == std::string_view::npos || line_end == 0 || start[line_end - 1] != '|') {
    return RecoveryHeaderReading::malformed;
  }
  // The closing '|' stays in `rest`, so the code field ends like the others and `rest` is empty
  // after it. Anything left over makes the line malformed.
  std::string_view rest = start.substr(kRecoveryTag.size(), line_end - kRecoveryTag.size());
  std::string_view version_text;
  std::string_view name;
  std::string_view code;
  int64_t version = 0;
  int64_t parts = 0;
  int64_t count = 0;
  int64_t index = 0;
  // Fields go into a local header first, so the caller's `header` and `header_length` change only
  // on ok.
  RecoveryHeader read;
  const bool complete =
      take_field(rest, version_text) && take_field(rest, name) &&
      take_number_field(rest, "parts", parts) && take_number_field(rest, "size", read.part_size) &&
      take_number_field(rest, "last", read.last_part_size) &&
      take_number_field(rest, "count", count) && take_number_field(rest, "index", index) &&
      take_field(rest, code) && rest.empty() && code.substr(0, 5) == "code=";
  if (!complete || !read_digits(version_text, version)) {
    return RecoveryHeaderReading::malformed;
  }
  // This must come before the casts: a value of up to 18 digits may not fit an int, and narrowing
  // could turn it into a plausible count.
  if (parts > kLargestCodeLength || count > kLargestCodeLength || index > kLargestCodeLength) {
    return RecoveryHeaderReading::impossible;
  }
  read.stored_name = std::string(name);
  read.part_count = static_cast<int>(parts);
  read.recovery_count = static_cast<int>(count);
  read.index = static_cast<int>(index);
  if (!header_is_possible(read, version, code.substr(5))) {
    return RecoveryHeaderReading::impossible;
  }
  header = read;
  header_length = line_end + 1;
  return RecoveryHeaderReading::ok;
}

// The code's name needs no comparison, since it follows from the two counts.
bool same_recovery_set(const RecoveryHeader& a, const RecoveryHeader& b) {
  return a.stored_name == b.stored_name && a.part_count == b.part_count &&
         a.part_size == b.part_size && a.last_part_size == b.last_part_size &&
         a.recovery_count == b.recovery_count;
}
