/*
 * Pins when a command-line argument selects an option: it must be a leading part of the option's
 * full name, compared with regard to case, and no shorter than the minimum given for that option.
 */
#include "format/option_match.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  const char* argument;
  const char* option;
  // Shortest length that selects, with the dash counted: at 3, "-in" selects -info while "-i" does
  // not.
  size_t minimum;
  bool selects;
};

TEST(SelectsOption, LeadingPartOfTheNameWithAtLeastTheMinimumLength) {
  const MatchCase cases[] = {
      {"-f", "-filesize", 2, true},        {"-file", "-filesize", 2, true},
      {"-filesize", "-filesize", 2, true}, {"-filesizes", "-filesize", 2, false},
      {"-F", "-filesize", 2, false},       {"-FILESIZE", "-filesize", 2, false},
      {"-", "-filesize", 2, false},        {"", "-filesize", 2, false},
      {"-x", "-filesize", 2, false},       {"-p", "-path", 2, true},
      {"-pathx", "-path", 2, false},       {"-i", "-info", 3, false},
      {"-in", "-info", 3, true},  // -interactive is tested first
      {"-inf", "-info", 3, true},          {"-info", "-info", 3, true},
      {"-infos", "-info", 3, false},       {"-in", "-interactive", 2, true},
      {"-fx", "-filename", 2, false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(selects_option(c.argument, c.option, c.minimum), c.selects)
        << c.argument << " against " << c.option;
  }
}

}  // namespace
