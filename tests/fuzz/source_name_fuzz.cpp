// Source-name decomposition and the cut of the base name, and the agreement between the
// splitter and the joiner: the first part's name that the splitter writes is taken apart by the
// joiner into the same base name and part extension.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/part_names.h"
#include "fuzz_support.h"

namespace {

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Length of the UTF-8 character that begins with `lead`, or 0 when `lead` begins none.
size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

// Splits valid UTF-8 into the lengths of its characters; false when the text is not UTF-8
// (overlong forms and surrogates are not told apart: the cut does not depend on them).
bool utf8_character_lengths(std::string_view text, std::basic_string<size_t>& lengths) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence_length(static_cast<unsigned char>(text[i]));
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if (!is_continuation_byte(text[i + k])) {
        return false;
      }
    }
    lengths.push_back(length);
    i += length;
  }
  return true;
}

// The whole characters of valid UTF-8 that fit in six bytes.
std::string_view whole_characters_in_six_bytes(std::string_view text,
                                               const std::basic_string<size_t>& lengths) {
  size_t kept = 0;
  for (size_t length : lengths) {
    if (kept + length > kBaseNameLength) {
      break;
    }
    kept += length;
  }
  return text.substr(0, kept);
}

void check_cut(std::string_view base_name) {
  const std::string plain = cut_base_name(base_name, false);
  FUZZ_CHECK(plain == base_name.substr(0, kBaseNameLength));

  const std::string cut = cut_base_name(base_name, true);
  FUZZ_CHECK(cut.size() <= kBaseNameLength);
  FUZZ_CHECK(base_name.substr(0, cut.size()) == cut);
  if (base_name.size() <= kBaseNameLength) {
    FUZZ_CHECK(cut == base_name);
  }
  // The cut never ends inside a character: the byte after it continues one only when no
  // character starts within reach (three bytes back), and then the cut is the plain six bytes,
  // or when stray continuation bytes up to the sixth follow a whole character or a byte that
  // begins none, which the cut keeps.
  if (cut.size() < base_name.size() && is_continuation_byte(base_name[cut.size()])) {
    for (size_t i = cut.size(); i <= kBaseNameLength; ++i) {
      FUZZ_CHECK(is_continuation_byte(base_name[i]));
    }
    size_t start = cut.size();
    while (start > kBaseNameLength - 3 && is_continuation_byte(base_name[start - 1])) {
      --start;
    }
    const bool none_within_reach =
        start == kBaseNameLength - 3 && is_continuation_byte(base_name[start]);
    if (none_within_reach) {
      FUZZ_CHECK(cut.size() == kBaseNameLength);
    } else {
      const size_t lead = start - 1;  // begins the character before the stray bytes
      FUZZ_CHECK(lead >= kBaseNameLength - 3);
      const size_t length = utf8_sequence_length(static_cast<unsigned char>(base_name[lead]));
      FUZZ_CHECK((length == 0 ? 1 : length) == cut.size() - lead);
    }
  }
  std::basic_string<size_t> lengths;
  if (utf8_character_lengths(base_name, lengths)) {
    FUZZ_CHECK(cut == whole_characters_in_six_bytes(base_name, lengths));
  }
  FUZZ_CHECK(base_name.empty() || !cut.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ExactBytes path(as_bytes(data, size));
  const SourceName name = decompose_source_name(path.view());

  const size_t start = last_component_start(path.view());
  FUZZ_CHECK(start <= path.view().size());
  FUZZ_CHECK(start == 0 || is_separator(path.view()[start - 1]));
  const std::string_view component = path.view().substr(start);
  for (char c : component) {
    FUZZ_CHECK(!is_separator(c));
  }
  // The pieces put together give the last component back.
  FUZZ_CHECK(name.set.base_name + name.source_extension == component);
  FUZZ_CHECK(name.set.base_name.find('.') == std::string::npos);
  FUZZ_CHECK(name.source_extension.empty() || name.source_extension[0] == '.');
  FUZZ_CHECK(name.set.part_extension == (name.source_extension.empty() ? "" : kPartExtension));

  check_cut(name.set.base_name);

  // The splitter's part files, taken apart by the joiner, name the same set.
  const PartSetName set{cut_base_name(name.set.base_name, true), name.set.part_extension};
  const std::string& base_name = set.base_name;
  for (std::string_view directory : {"", "out\\", "A:", "dir/sub/"}) {
    const std::string first_part = part_path(directory, set, 1);
    const FirstPartPath joined = decompose_first_part_path(first_part);
    FUZZ_CHECK(joined.directory_prefix == directory);
    FUZZ_CHECK(joined.set.base_name == base_name);
    FUZZ_CHECK(joined.set.part_extension == name.set.part_extension);
  }
  return 0;
}
