/*
 * Checks when a command line counts as a request for help or for the version. Each case passes the
 * full argument list, program name first, with the program's own option names, because those can
 * take the short spellings away.
 */
#include "run/help_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RequestCase {
  std::vector<std::string> arguments;  // after the program name
  HelpRequest request;
};

// The brackets make an empty argument visible in a failure message: it prints as " []", while an
// empty list prints as " (none)".
std::string shown(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    text += " [" + argument + "]";
  }
  return text.empty() ? " (none)" : text;
}

TEST(HelpRequest, OnlyTheExactWordAloneIsARequest) {
  const RequestCase cases[] = {
      {{"--help"}, HelpRequest::usage},
      {{"-h"}, HelpRequest::usage},
      {{"-?"}, HelpRequest::usage},
      {{"--version"}, HelpRequest::version},
      {{}, HelpRequest::none},
      {{"REPORT.TXT"}, HelpRequest::none},
      {{"./--help"}, HelpRequest::none},  // the way to name a file called --help
      {{"--help", "REPORT.TXT"}, HelpRequest::none},
      {{"REPORT.TXT", "--help"}, HelpRequest::none},
      {{"--version", "--help"}, HelpRequest::none},
      {{"-f", "--version"}, HelpRequest::none},
      {{"--HELP"}, HelpRequest::none},
      {{"--hel"}, HelpRequest::none},
      {{"--helps"}, HelpRequest::none},
      {{"-help"}, HelpRequest::none},
      {{"-H"}, HelpRequest::none},
      {{"--versio"}, HelpRequest::none},
      {{"-v"}, HelpRequest::none},
      {{"-V"}, HelpRequest::none},
      {{"--"}, HelpRequest::none},
      {{""}, HelpRequest::none},
  };
  for (const RequestCase& c : cases) {
    std::vector<std::string> arguments{"cutpart"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // None of these options begins with -h or -?, so both short spellings stay free in this table.
    EXPECT_EQ(help_request(arguments, {"-filesize", "-path", "-interactive"}), c.request)
        << "arguments:" << shown(c.arguments);
  }
}

TEST(HelpRequest, ShortSpellingsGiveWayToAnOptionThatBeginsSo) {
  // -host begins with -h, so -h is left to the program, while -? still asks for usage. The long
  // spellings are unaffected: -help has one dash and does not begin with --help.
  EXPECT_EQ(help_request({"prog", "-h"}, {"-filename", "-host"}), HelpRequest::none);
  EXPECT_EQ(help_request({"prog", "-?"}, {"-filename", "-host"}), HelpRequest::usage);
  EXPECT_EQ(help_request({"prog", "-?"}, {"-?all"}), HelpRequest::none);
  EXPECT_EQ(help_request({"prog", "-h"}, {"-help"}), HelpRequest::none);
  EXPECT_EQ(help_request({"prog", "--help"}, {"-help", "-host"}), HelpRequest::usage);
  EXPECT_EQ(help_request({"prog", "--version"}, {"-version"}), HelpRequest::version);
}

}  // namespace
