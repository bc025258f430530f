// First-part path decomposition, and the round trip through the part path composition: every
// later part's path, taken apart again, names the same set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "part_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ExactBytes bytes(as_bytes(data, size));
  const std::string_view path = bytes.view();
  const FirstPartPath parts = decompose_first_part_path(path);

  const size_t start = last_component_start(path);
  FUZZ_CHECK(parts.directory_prefix == path.substr(0, start));
  FUZZ_CHECK(parts.directory_prefix.empty() || is_separator(parts.directory_prefix.back()));
  for (char c : parts.base_name + parts.extension) {
    FUZZ_CHECK(!is_separator(c));
  }
  FUZZ_CHECK(parts.base_name.find('.') == std::string::npos);
  FUZZ_CHECK(parts.extension.empty() || parts.extension[0] == '.');

  // Directory prefix, base name, the two digits dropped and the extension give the path back;
  // a stem of fewer than two bytes is dropped whole.
  const std::string_view component = path.substr(start);
  const std::string_view stem = component.substr(0, component.find('.'));
  const size_t dropped = stem.size() < 2 ? stem.size() : 2;
  FUZZ_CHECK(parts.base_name.size() == stem.size() - dropped);
  const std::string_view digits =
      path.substr(parts.directory_prefix.size() + parts.base_name.size(), dropped);
  FUZZ_CHECK(compose_part_path(parts.directory_prefix, parts.base_name, digits, parts.extension) ==
             path);

  for (int16_t number : {1, 2, 10, 57, 99}) {
    const std::string part_path = compose_part_path(parts.directory_prefix, parts.base_name,
                                                    two_digit_number(number), parts.extension);
    const FirstPartPath again = decompose_first_part_path(part_path);
    FUZZ_CHECK(again.directory_prefix == parts.directory_prefix);
    FUZZ_CHECK(again.base_name == parts.base_name);
    FUZZ_CHECK(again.extension == parts.extension);
  }
  return 0;
}
