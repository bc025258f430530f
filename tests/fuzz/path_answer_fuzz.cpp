// The answer to the path prompt. Input: the length of the current output directory (1 byte),
// that directory, then the answer line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/path_answer.h"
#include "fuzz_support.h"

namespace {

bool ends_a_directory(char c) {
  return c == '\\' || c == ':';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader input(data, size);
  const std::string before(input.take_bytes(input.take_byte()));
  const ExactBytes answer_bytes(input.rest());
  const std::string_view answer = answer_bytes.view();

  std::string directory = before;
  const bool accepted = apply_path_answer(answer, directory);

  const bool holds_blank = answer.find(' ') != std::string_view::npos;
  bool holds_control_byte = false;
  for (char c : answer) {
    holds_control_byte |= static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  }
  const size_t new_length =
      answer.size() + (answer.empty() || ends_a_directory(answer.back()) ? 0 : 1);
  FUZZ_CHECK(accepted == (!holds_blank && !holds_control_byte && new_length <= kMaxAnswerLength));
  if (!accepted || answer.empty()) {
    FUZZ_CHECK(directory == before);
    return 0;
  }
  FUZZ_CHECK(directory.size() == new_length);
  FUZZ_CHECK(directory.compare(0, answer.size(), answer) == 0);
  FUZZ_CHECK(ends_a_directory(directory.back()));
  // The directory the answer made, given again as the answer, is kept as it is.
  std::string again = directory;
  FUZZ_CHECK(apply_path_answer(directory, again));
  FUZZ_CHECK(again == directory);
  return 0;
}
