/*
 * Takes a character's length from its lead byte, then checks the bytes after it before returning
 * that length.
 */
#include "format/utf8.h"

namespace {

unsigned char byte_at(std::string_view text, size_t at) {
  return static_cast<unsigned char>(text[at]);
}

bool is_in(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

bool is_utf8_continuation_byte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

size_t utf8_length_begun_by(char lead) {
  const unsigned char byte = static_cast<unsigned char>(lead);
  // C0 and C1 could begin only overlong forms, F5 upwards only values past U+10FFFF, so they give
  // 1.
  if (is_in(byte, 0xC2, 0xDF)) {
    return 2;
  }
  if (is_in(byte, 0xE0, 0xEF)) {
    return 3;
  }
  if (is_in(byte, 0xF0, 0xF4)) {
    return 4;
  }
  return 1;
}

size_t utf8_character_length(std::string_view text, size_t at) {
  const unsigned char lead = byte_at(text, at);
  const size_t length = utf8_length_begun_by(text[at]);
  // The second byte's range rules out overlong forms, surrogates and what lies past U+10FFFF.
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 the surrogate U+D800.
  if (lead == 0xE0) {
    second_low = 0xA0;
  } else if (lead == 0xED) {
    second_high = 0x9F;
  } else if (lead == 0xF0) {
    second_low = 0x90;
  } else if (lead == 0xF4) {
    second_high = 0x8F;
  }
  // The length tests come first, so a character cut short by the text's end is not read past it.
  if (length == 1 || at + length > text.size() ||
      !is_in(byte_at(text, at + 1), second_low, second_high)) {
    return 0;
  }
  for (size_t i = 2; i < length; ++i) {
    if (!is_utf8_continuation_byte(text[at + i])) {
      return 0;
    }
  }
  return length;
}
