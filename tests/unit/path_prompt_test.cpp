/*
 * Pins how a typed answer becomes the directory prefix for part paths: an accepted answer is made
 * ready for a file name to follow directly, and a refused one leaves the earlier directory as it
 * was.
 */
#include "run/path_prompt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AnswerCase {
  std::string before;
  std::string answer;
  bool accepted;
  std::string after;
};

TEST(PathAnswer, AppendsABackslashUnlessTheAnswerEndsWithOneOrAColon) {
  // Blanks and control bytes are refused, and so is a result over 255 bytes. The limit applies
  // after the backslash is added: 254 bytes become 255 and pass, 255 would become 256. The NUL row
  // gives its length because a plain literal would end before that byte.
  const AnswerCase cases[] = {
      {"", "A:", true, "A:"},
      {"", "A:\\", true, "A:\\"},
      {"", "A:\\DIR", true, "A:\\DIR\\"},
      {"", "DIR", true, "DIR\\"},
      {"", "B:\\SETS", true, "B:\\SETS\\"},
      {"A:", "", true, "A:"},  // Return keeps the previous directory
      {"", "", true, ""},
      {"A:", "A:\\MY DIR", false, "A:"},
      {"A:", "   ", false, "A:"},
      {"A:", "A:\t", false, "A:"},  // a tab is no blank, but a control byte
      {"A:", std::string("x\0", 2), false, "A:"},
      {"A:", "B:\x1b[2J", false, "A:"},
      {"A:", "B:\x7f", false, "A:"},
      {"A:", "B:\r", false, "A:"},
      {"A:", "\x1f", false, "A:"},
      {"", "\xc3\xa9T\xc3\xa9", true, "\xc3\xa9T\xc3\xa9\\"},  // bytes above 0x7F are no control
      {"", std::string(254, 'd'), true, std::string(254, 'd') + "\\"},
      {"", std::string(255, 'd'), false, ""},  // the appended '\' would pass 255
      {"", std::string(254, 'd') + ":", true, std::string(254, 'd') + ":"},
      {"", std::string(256, 'd') + ":", false, ""},
  };
  for (const AnswerCase& c : cases) {
    std::string directory = c.before;
    EXPECT_EQ(apply_path_answer(c.answer, directory), c.accepted) << "answer " << c.answer;
    EXPECT_EQ(directory, c.after) << "answer " << c.answer;
  }
}

}  // namespace
