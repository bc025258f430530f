// First-part path decomposition, and the round trip through the part path composition: every
// later part's path, taken apart again, names the same set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/part_names.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ExactBytes bytes(as_bytes(data, size));
  const std::string_view path = bytes.view();
  const FirstPartPath parts = decompose_first_part_path(path);

  const size_t start = last_component_start(path);
  FUZZ_CHECK(parts.directory_prefix == path.substr(0, start));
  FUZZ_CHECK(parts.directory_prefix.empty() || is_separator(parts.directory_prefix.back()));
  for (char c : parts.set.base_name + parts.set.part_extension) {
    FUZZ_CHECK(!is_separator(c));
  }
  FUZZ_CHECK(parts.set.base_name.find('.') == std::string::npos);
  FUZZ_CHECK(parts.set.part_extension.empty() || parts.set.part_extension[0] == '.');

  // Directory prefix, base name, the two digits dropped and the extension give the path back;
  // a stem of fewer than two bytes is dropped whole.
  const std::string_view component = path.substr(start);
  const std::string_view stem = component.substr(0, component.find('.'));
  const size_t dropped = stem.size() < 2 ? stem.size() : 2;
  FUZZ_CHECK(parts.set.base_name.size() == stem.size() - dropped);
  const std::string_view digits =
      path.substr(parts.directory_prefix.size() + parts.set.base_name.size(), dropped);
  FUZZ_CHECK(parts.directory_prefix + parts.set.base_name + std::string(digits) +
                 parts.set.part_extension ==
             path);

  for (int16_t number : {1, 2, 10, 57, 99}) {
    const FirstPartPath again =
        decompose_first_part_path(part_path(parts.directory_prefix, parts.set, number));
    FUZZ_CHECK(again.directory_prefix == parts.directory_prefix);
    FUZZ_CHECK(again.set.base_name == parts.set.base_name);
    FUZZ_CHECK(again.set.part_extension == parts.set.part_extension);
  }
  return 0;
}
