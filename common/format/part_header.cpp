/*
 * Builds and reads the text headers that open part files. The builders and the length functions
 * follow the same field order, so a change to one needs the same change in the others. On reading,
 * take_header cuts the header out of the file's first bytes, and the check functions then take
 * fields off the front of a shrinking view. What remains of that view at the end gives the
 * header's length.
 */
#include "format/part_header.h"

#include "format/decimal.h"

std::string build_first_part_header(std::string_view name_field, int part_count) {
  std::string header(kFirstPartTag);
  header.append(name_field);
  header += kFieldSeparator;
  header += std::to_string(part_count);
  header += kFieldSeparator;
  header += '0';
  header += kHeaderTerminator;
  return header;
}

std::string unfinished_count_field(int part_count) {
  return std::string(std::to_string(part_count).size(), '0');
}

// For the ten-byte name field REPORT.TXT this is 6 + 10 + 1 = 17, the last 1 being the '=' before
// the count.
size_t count_field_offset(size_t name_field_length) {
  return kFirstPartTag.size() + name_field_length + 1;
}

std::string build_continuation_header(std::string_view name_field, std::string_view two_digits) {
  std::string header(kContinuationTag);
  header.append(name_field);
  header += kFieldSeparator;
  header.append(two_digits);
  header += kHeaderTerminator;
  return header;
}

// The terms stand in the order the builder writes them. REPORT.TXT with 3 parts takes 6 + 10 + 1 +
// 1 + 1 + 1 + 1 = 21 bytes.
size_t first_part_header_length(size_t name_field_length, int part_count) {
  return kFirstPartTag.size() + name_field_length + 1 + std::to_string(part_count).size() + 1 + 1 +
         1;
}

size_t continuation_header_length(size_t name_field_length) {
  return kContinuationTag.size() + name_field_length + 1 + 2 + 1;
}

// Readers end a field at the first separator they find, so either character inside a name would
// cut it short and shift the fields after it.
bool name_field_is_storable(std::string_view name_field) {
  return name_field.find_first_of("=|") == std::string_view::npos;
}

std::string_view take_header(std::string_view start) {
  std::string_view window = start.substr(0, kMaxHeaderLength);
  size_t bar = window.find(kHeaderTerminator);
  return bar == std::string_view::npos ? window : window.substr(0, bar + 1);
}

namespace {

// Splits off the field that runs up to `separator`; false when the separator does not follow.
bool take_field(std::string_view& rest, char separator, std::string_view& field) {
  // On failure both `rest` and `field` keep their values. On success `field` still points into the
  // caller's text, so it must be copied to outlive it.
  size_t end = rest.find(separator);
  if (end == std::string_view::npos) {
    return false;
  }
  field = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

FirstHeaderCheck check_first_part_header(std::string_view header, FirstPartHeader& result) {
  if (!starts_with(header, kFirstPartTag)) {
    return FirstHeaderCheck::no_split_header;
  }
  std::string_view rest = header.substr(kFirstPartTag.size());
  std::string_view name_field, count_field, reserved_field;
  if (!take_field(rest, kFieldSeparator, name_field) ||
      !take_field(rest, kFieldSeparator, count_field) ||
      !take_field(rest, kHeaderTerminator, reserved_field)) {
    return FirstHeaderCheck::no_split_header;
  }
  result.name_field = std::string(name_field);
  result.part_count = read_decimal_low_16_bits(count_field);
  // Both readings are kept because a count of 65537 reduces to 1, which looks valid on its own.
  result.written_part_count = read_decimal_unreduced(count_field);
  // The empty test is needed because find_first_not_of also gives npos for an empty field.
  result.split_unfinished =
      !count_field.empty() && count_field.find_first_not_of('0') == std::string_view::npos;
  result.length = header.size() - rest.size();
  return FirstHeaderCheck::ok;
}

ContinuationHeaderCheck check_continuation_header(std::string_view header,
                                                  std::string_view first_name_field,
                                                  int16_t expected_part_number,
                                                  size_t& header_length) {
  if (!starts_with(header, kContinuationTag)) {
    return ContinuationHeaderCheck::bad_header;
  }
  std::string_view rest = header.substr(kContinuationTag.size());
  std::string_view name_field, number_field;
  if (!take_field(rest, kFieldSeparator, name_field)) {
    return ContinuationHeaderCheck::bad_header;
  }
  // The name is compared before the terminator is looked for, so a foreign name is reported as a
  // mismatch even when the header is cut off after it.
  if (name_field != first_name_field) {
    return ContinuationHeaderCheck::name_mismatch;
  }
  if (!take_field(rest, kHeaderTerminator, number_field)) {
    return ContinuationHeaderCheck::bad_header;
  }
  // The comparison is by value, not by text: "07" and "7" both match part 7.
  if (read_decimal_low_16_bits(number_field) != expected_part_number) {
    return ContinuationHeaderCheck::incorrect_part;
  }
  header_length = header.size() - rest.size();
  return ContinuationHeaderCheck::ok;
}

bool header_names_set(std::string_view header, std::string_view name_field) {
  FirstPartHeader first;
  if (check_first_part_header(header, first) == FirstHeaderCheck::ok) {
    return first.name_field == name_field;
  }
  if (!starts_with(header, kContinuationTag)) {
    return false;
  }
  std::string_view rest = header.substr(kContinuationTag.size());
  std::string_view stored_name, number_field;
  return take_field(rest, kFieldSeparator, stored_name) && stored_name == name_field &&
         take_field(rest, kHeaderTerminator, number_field);
}
