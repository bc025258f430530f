// The lines of a checksum list, and a digest's hexadecimal digits.
#include "format/checksum_line.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Value of a hexadecimal digit, in lower or upper case as sha256sum reads both, or -1.
int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool read_hex_digest(std::string_view hex, Digest& digest) {
  for (size_t i = 0; i < kDigestSize; ++i) {
    const int high = hex_value(hex[2 * i]);
    const int low = hex_value(hex[2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    digest[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

// Undoes the escapes of a name on a line that begins with '\'. False on an unknown escape or a
// backslash at the end.
bool unescape_name(std::string_view escaped, std::string& name) {
  name.clear();
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      name += escaped[i];
      continue;
    }
    if (++i == escaped.size()) {
      return false;
    }
    switch (escaped[i]) {
      case '\\':
        name += '\\';
        break;
      case 'n':
        name += '\n';
        break;
      case 'r':
        name += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

bool needs_escape(std::string_view name) {
  return name.find_first_of("\\\n\r") != std::string_view::npos;
}

std::string escape_name(std::string_view name) {
  std::string escaped;
  for (char c : name) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string digest_to_hex(const Digest& digest) {
  std::string hex;
  hex.reserve(kDigestHexLength);
  for (uint8_t byte : digest) {
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0x0F];
  }
  return hex;
}

ListLineKind parse_list_line(std::string_view line, ListEntry& entry) {
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  if (!line.empty() && line.front() == '#') {
    return ListLineKind::comment;
  }
  const bool escaped = !line.empty() && line.front() == '\\';
  if (escaped) {
    line.remove_prefix(1);
  }
  // Digits, a blank, the mode, and at least one byte of name.
  if (line.size() < kDigestHexLength + 3 || line[kDigestHexLength] != ' ' ||
      (line[kDigestHexLength + 1] != ' ' && line[kDigestHexLength + 1] != '*') ||
      !read_hex_digest(line.substr(0, kDigestHexLength), entry.digest)) {
    return ListLineKind::malformed;
  }
  entry.binary = line[kDigestHexLength + 1] == '*';
  const std::string_view name = line.substr(kDigestHexLength + 2);
  if (!escaped) {
    entry.name = std::string(name);
    return ListLineKind::entry;
  }
  return unescape_name(name, entry.name) ? ListLineKind::entry : ListLineKind::malformed;
}

std::string write_list_line(const Digest& digest, std::string_view name) {
  const bool escaped = needs_escape(name);
  std::string line = escaped ? "\\" : "";
  line += digest_to_hex(digest);
  line += " *";
  line += escaped ? escape_name(name) : std::string(name);
  line += '\n';
  return line;
}
