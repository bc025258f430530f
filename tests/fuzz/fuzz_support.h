// What every fuzz target shares: a property check that turns a wrong result into a finding, and
// copies of input pieces into buffers of their exact size, so that AddressSanitizer sees a read
// past any piece and not only past the whole input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

// Ends the run with a report when a property does not hold; libFuzzer keeps the input that
// made it fail as a crash file.
#define FUZZ_CHECK(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

// A piece of the input in a heap block of exactly its size.
class ExactBytes {
 public:
  explicit ExactBytes(std::string_view bytes)
      : size_(bytes.size()), block_(new char[bytes.size()]) {
    for (size_t i = 0; i < size_; ++i) {
      block_[i] = bytes[i];
    }
  }
  std::string_view view() const { return std::string_view(block_.get(), size_); }

 private:
  size_t size_;
  std::unique_ptr<char[]> block_;
};

// Reads the input front to back: fixed-size fields first, then the rest.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // One byte, or 0 when the input is used up.
  uint8_t take_byte() {
    if (rest_.empty()) {
      return 0;
    }
    uint8_t byte = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }
  // Two bytes, low byte first, as a signed 16-bit value.
  int16_t take_int16() {
    const unsigned low = take_byte();
    const unsigned high = take_byte();
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
  }
  // Up to `count` bytes.
  std::string_view take_bytes(size_t count) {
    std::string_view piece = rest_.substr(0, count);
    rest_.remove_prefix(piece.size());
    return piece;
  }
  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

inline std::string_view as_bytes(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

inline bool is_separator(char c) {
  return c == '\\' || c == ':' || c == '/';
}
