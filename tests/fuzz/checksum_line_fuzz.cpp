// The lines of a checksum list. Input: one byte that chooses the property, then either a line
// to read, or 32 bytes of digest and a name to write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/checksum_line.h"
#include "fuzz_support.h"

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lower_case(char c) {
  return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A line that is read: an entry names something, its digest is the line's digits (in either
// case, as sha256sum reads them), and written again it reads back as the same entry.
void check_reading(std::string_view line) {
  ListEntry entry;
  const ListLineKind kind = parse_list_line(line, entry);
  FUZZ_CHECK((kind == ListLineKind::comment) == (!line.empty() && line[0] == '#'));
  if (kind != ListLineKind::entry) {
    return;
  }
  FUZZ_CHECK(!entry.name.empty());
  const std::string_view fields = line.substr(line[0] == '\\' ? 1 : 0);
  FUZZ_CHECK(fields.size() > kDigestHexLength + 2);
  std::string digits;
  for (size_t i = 0; i < kDigestHexLength; ++i) {
    FUZZ_CHECK(is_hex(fields[i]));
    digits += lower_case(fields[i]);
  }
  FUZZ_CHECK(digest_to_hex(entry.digest) == digits);
  FUZZ_CHECK(entry.binary == (fields[kDigestHexLength + 1] == '*'));

  const std::string again = write_list_line(entry.digest, entry.name);
  ListEntry reread;
  FUZZ_CHECK(parse_list_line(std::string_view(again).substr(0, again.size() - 1), reread) ==
             ListLineKind::entry);
  FUZZ_CHECK(reread.name == entry.name);
  FUZZ_CHECK(reread.digest == entry.digest);
}

// A name that is written: one line, whole, that reads back as the same digest and name.
void check_writing(const Digest& digest, std::string_view name) {
  const std::string line = write_list_line(digest, name);
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  const std::string_view body = std::string_view(line).substr(0, line.size() - 1);
  FUZZ_CHECK(body.find('\n') == std::string_view::npos);
  FUZZ_CHECK(body.find('\r') == std::string_view::npos);
  ListEntry read;
  const ListLineKind kind = parse_list_line(body, read);
  if (name.empty()) {
    FUZZ_CHECK(kind == ListLineKind::malformed);  // no list holds a nameless entry
    return;
  }
  FUZZ_CHECK(kind == ListLineKind::entry);
  FUZZ_CHECK(read.name == name);
  FUZZ_CHECK(read.digest == digest);
  FUZZ_CHECK(read.binary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader input(data, size);
  if (input.take_byte() % 2 == 0) {
    const ExactBytes line(input.rest());
    check_reading(line.view());
    return 0;
  }
  Digest digest{};
  const std::string_view digest_bytes = input.take_bytes(kDigestSize);
  for (size_t i = 0; i < digest_bytes.size(); ++i) {
    digest[i] = static_cast<uint8_t>(digest_bytes[i]);
  }
  const ExactBytes name(input.rest());
  check_writing(digest, name.view());
  return 0;
}
