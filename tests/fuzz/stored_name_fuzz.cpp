// Names read from part files: how they are shown and whether they may name the rebuilt file.
// Whatever the bytes, the shown name drives no terminal (no C0 control, DEL or C1 control is
// left in it), and a name that may be used holds none either.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/stored_name.h"
#include "fuzz_support.h"

namespace {

bool is_c0_or_delete(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

bool is_c1_byte(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F;
}

// True when no byte of `text` is below 0x20, 0x7F or 0x80 to 0x9F: nothing a terminal could
// take for a control, in any reading.
bool has_no_control_byte_at_all(std::string_view text) {
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (is_c0_or_delete(byte) || is_c1_byte(byte)) {
      return false;
    }
  }
  return true;
}

void check_shown_name(std::string_view name) {
  const std::string shown = printable_name(name);
  for (size_t i = 0; i < shown.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(shown[i]);
    FUZZ_CHECK(!is_c0_or_delete(byte));
    // U+0080 to U+009F as UTF-8: 0xC2 always begins a character, so this pair is one.
    if (byte == 0xC2 && i + 1 < shown.size()) {
      FUZZ_CHECK(!is_c1_byte(static_cast<unsigned char>(shown[i + 1])));
    }
  }
  // What is shown holds no control any more: showing it again changes nothing.
  FUZZ_CHECK(printable_name(shown) == shown);
  // Only controls are escaped, each byte as four characters.
  FUZZ_CHECK(shown.size() >= name.size() && (shown.size() - name.size()) % 3 == 0);
  if (has_no_control_byte_at_all(name)) {
    FUZZ_CHECK(shown == name);
  }
}

void check_plain_name(std::string_view name) {
  const FileNameFault posix = file_name_fault(name, false);
  const FileNameFault windows = file_name_fault(name, true);
  FUZZ_CHECK(posix == FileNameFault::none || posix == FileNameFault::not_a_file_name ||
             posix == FileNameFault::control_character);
  // The rules of Windows add faults and take none away.
  if (posix != FileNameFault::none) {
    FUZZ_CHECK(windows == posix);
  }
  FUZZ_CHECK(is_plain_file_name(name, false) == (posix == FileNameFault::none));
  FUZZ_CHECK(is_plain_file_name(name, true) == (windows == FileNameFault::none));
  // A name that may be used is shown as it is, and leaves no directory.
  if (posix == FileNameFault::none) {
    FUZZ_CHECK(printable_name(name) == name);
    FUZZ_CHECK(!name.empty() && name != "." && name != "..");
    FUZZ_CHECK(name.find_first_of("/\\:") == std::string_view::npos);
  }
  if (windows == FileNameFault::none) {
    FUZZ_CHECK(name.back() != '.' && name.back() != ' ');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ExactBytes name(as_bytes(data, size));
  check_shown_name(name.view());
  check_plain_name(name.view());
  return 0;
}
