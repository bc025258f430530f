// What the joiner guarantees on damaged, short and hostile sets, tried on sets the splitter cut
// (LETTER.DOC in three parts): whatever a part file holds, a refused join leaves every file as
// it was, a set whose parts were cut short or grown never passes, a name stored in a part can
// neither leave the current directory, write through a link, nor reach the terminal raw, and a
// join into standard output keeps the stream clean. Each refusal's own message, on small sets
// made by hand, is in sewpart_failure_test.cpp.
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

// A skip must stand in the test's own body to end it.
#define SKIP_UNLESS_POSIX_HOST()                                        \
  if (testing_windows_build()) {                                        \
    GTEST_SKIP() << "needs POSIX links, devices, pipes or /dev/stdout"; \
  }

class JoinSafety : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    letter_ = pattern_bytes(30000, 17);
  }

  // The three parts of a 30000-byte LETTER.DOC cut at the default part size: 12288, 12288 and
  // 5479 bytes.
  void write_letter_set() {
    for (int number = 1; number <= 3; ++number) {
      write_file(letter_part_name(number), letter_part(letter_, number));
    }
  }

  static std::string letter_part_name(int number) { return part_name("LETTER", number); }

  std::string letter_;
};

// A set that cannot be joined as it stands. The join checks every part before it touches the
// output, so the existing LETTER.DOC survives; -info reports the parts up to the refusal.
struct SetDamage {
  const char* name;
  int part;                                               // the part damaged or removed
  std::function<std::string(const std::string&)> damage;  // null: the part is missing
  std::string message;
  std::vector<InfoLine> info_lines;  // what -info shows before the message
};

std::string cut_to(const std::string& bytes, size_t size) {
  return bytes.substr(0, size);
}

const InfoLine kPart01Line = {"LETTER01.spt", 12267};
const InfoLine kPart02Line = {"LETTER02.spt", 12271};

const SetDamage kSetDamages[] = {
    {"Part02Missing", 2, nullptr, "Fatal error opening LETTER02.spt for input.\n", {kPart01Line}},
    {"LastPartMissing",
     3,
     nullptr,
     "Fatal error opening LETTER03.spt for input.\n",
     {kPart01Line, kPart02Line}},
    {"ForeignPart02",
     2,
     [](const std::string& part) { return "Sp:LETTER.TXT=02|" + part.substr(17); },
     "Fatal error, split file LETTER02.spt does not match.\n",
     {kPart01Line}},
    {"Part03InPlaceOfPart02",
     2,
     [](const std::string& part) { return "Sp:LETTER.DOC=03|" + part.substr(17); },
     "Fatal error, incorrect part.\n",
     {kPart01Line}},
    {"DamagedLastPart",
     3,
     [](const std::string& part) { return "Sq" + part.substr(2); },
     "Fatal error, bad header in file LETTER03.spt\n",
     {kPart01Line, kPart02Line}},
    {"MiddlePartOneByteShort",
     2,
     [](const std::string& part) { return cut_to(part, part.size() - 1); },
     "Fatal error, part LETTER02.spt is 12287 bytes long where it should be 12288 bytes, the "
     "size of part 01; copy that part again from the set.\n",
     {kPart01Line, {"LETTER02.spt", 12270}}},
    {"MiddlePartHalfGone",
     2,
     [](const std::string& part) { return cut_to(part, part.size() / 2); },
     "Fatal error, part LETTER02.spt is 6144 bytes long where it should be 12288 bytes, the "
     "size of part 01; copy that part again from the set.\n",
     {kPart01Line, {"LETTER02.spt", 6127}}},
    {"MiddlePartOneByteLonger",
     2,
     [](const std::string& part) { return part + "x"; },
     "Fatal error, part LETTER02.spt is 12289 bytes long where it should be 12288 bytes, the "
     "size of part 01; copy that part again from the set.\n",
     {kPart01Line, {"LETTER02.spt", 12272}}},
    {"LastPartLargerThanPart01",
     3,
     [](const std::string& part) { return part + std::string(12288 - part.size() + 1, 'x'); },
     "Fatal error, part LETTER03.spt is 12289 bytes long where the last part should be at most "
     "12288 bytes, the size of part 01; copy that part again from the set.\n",
     {kPart01Line, kPart02Line, {"LETTER03.spt", 12272}}},
};

class JoinOfADamagedSet : public JoinSafety, public ::testing::WithParamInterface<SetDamage> {
 protected:
  void write_damaged_set() {
    write_letter_set();
    const SetDamage& damage = GetParam();
    const std::string name = letter_part_name(damage.part);
    if (damage.damage) {
      write_file(name, damage.damage(read_file(name)));
    } else {
      ASSERT_EQ(unlink(path(name).c_str()), 0);
    }
  }
};

TEST_P(JoinOfADamagedSet, LeavesEveryFileAsItWas) {
  write_damaged_set();
  write_file("LETTER.DOC", "older contents");
  const std::vector<std::string> files_before = files();
  std::vector<std::string> parts_before;
  for (int number = 1; number <= 3; ++number) {
    parts_before.push_back(exists(letter_part_name(number)) ? read_file(letter_part_name(number))
                                                            : "");
  }

  RunResult r = sewpart({"LETTER01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(kUsingBuffer));
  EXPECT_EQ(r.err, console(GetParam().message));
  EXPECT_EQ(read_file("LETTER.DOC"), "older contents");
  EXPECT_EQ(files(), files_before);
  for (int number = 1; number <= 3; ++number) {
    if (exists(letter_part_name(number))) {
      EXPECT_TRUE(read_file(letter_part_name(number)) == parts_before[number - 1])
          << letter_part_name(number) << " changed";
    }
  }
}

TEST_P(JoinOfADamagedSet, WithoutAnOutputFileCreatesNone) {
  write_damaged_set();
  const std::vector<std::string> files_before = files();

  RunResult r = sewpart({"LETTER01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console(GetParam().message));
  EXPECT_EQ(files(), files_before);
}

TEST_P(JoinOfADamagedSet, InformationShowsThePartsUpToTheRefusal) {
  write_damaged_set();
  const std::vector<std::string> files_before = files();

  RunResult r = sewpart({"-info", "LETTER01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(info_report("LETTER.DOC", GetParam().info_lines)));
  EXPECT_EQ(r.err, console(GetParam().message));
  EXPECT_EQ(files(), files_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinOfADamagedSet, ::testing::ValuesIn(kSetDamages), CaseName());
MOVES_NO_DATA("Cases/JoinOfADamagedSet.*");

TEST_F(JoinSafety, ASoundSetWithAShortLastPartStillJoins) {
  write_letter_set();
  write_file("LETTER.DOC", "older contents");

  RunResult r = sewpart({"LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, console(join_summary(30000, "LETTER.DOC")));
  EXPECT_TRUE(read_file("LETTER.DOC") == letter_) << "the rebuilt letter differs";
}

TEST_F(JoinSafety, FirstPartFromAPipeIsRefusedBeforeTheOutputIsTouched) {
  SKIP_UNLESS_POSIX_HOST();
  const std::string part = "Split:LETTER.DOC=1=0|" + letter_.substr(0, 1000);
  write_file("LETTER.DOC", "older contents");
  RunOptions options;
  options.input = part;
  options.input_through_pipe = true;

  RunResult r = sewpart({"/dev/stdin"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error opening /dev/stdin for input.\n"));
  EXPECT_EQ(read_file("LETTER.DOC"), "older contents");
  EXPECT_EQ(files(), (std::vector<std::string>{"LETTER.DOC"}));
}

// An output file that is a part of the set, under another name (a hard link) or its own: no
// join empties it, with or without questions.
struct OutputIsAPartCase {
  const char* name;
  bool interactive;
  std::string output;  // given with -filename; "keep3" is a hard link to LETTER03.spt
  std::string message;
};

const OutputIsAPartCase kOutputIsAPart[] = {
    {"InteractiveLinkToPart03", true, "keep3",
     "Fatal error, output file keep3 holds a part of the set being joined; name another output "
     "file with -filename.\n"},
    {"InteractivePart02", true, "LETTER02.spt",
     "Fatal error, output file LETTER02.spt holds a part of the set being joined; name another "
     "output file with -filename.\n"},
    {"LinkToPart03", false, "keep3",
     "Fatal error, output file keep3 would overwrite the part LETTER03.spt; name another output "
     "file with -filename.\n"},
    {"Part02", false, "LETTER02.spt",
     "Fatal error, output file LETTER02.spt would overwrite the part LETTER02.spt; name another "
     "output file with -filename.\n"},
};

class JoinIntoAPart : public JoinSafety, public ::testing::WithParamInterface<OutputIsAPartCase> {};

TEST_P(JoinIntoAPart, IsRefusedAndThePartKept) {
  SKIP_UNLESS_POSIX_HOST();
  write_letter_set();
  ASSERT_EQ(link(path("LETTER03.spt").c_str(), path("keep3").c_str()), 0);
  const OutputIsAPartCase& c = GetParam();
  std::vector<std::string> arguments = {"-filename", c.output, "LETTER01.spt"};
  RunOptions options;
  if (c.interactive) {
    arguments.insert(arguments.begin(), "-i");
    options.input = "\n\n";
  }

  RunResult r = sewpart(arguments, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console(c.message));
  for (int number = 1; number <= 3; ++number) {
    EXPECT_TRUE(read_file(letter_part_name(number)) == letter_part(letter_, number))
        << letter_part_name(number) << " changed";
  }
  EXPECT_EQ(files(),
            (std::vector<std::string>{"LETTER01.spt", "LETTER02.spt", "LETTER03.spt", "keep3"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinIntoAPart, ::testing::ValuesIn(kOutputIsAPart), CaseName());
MOVES_NO_DATA("Cases/JoinIntoAPart.*");

// Standard output is a file like any other: when it is a part of the set, the join is refused.
TEST_F(JoinSafety, AStandardOutputThatIsAPartIsRefused) {
  SKIP_UNLESS_POSIX_HOST();
  write_letter_set();

  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 1<>LETTER02.spt"};
  for (const std::string& word :
       launch_command(sewpart_program(), {"-filename", "/dev/stdout", "LETTER01.spt"})) {
    command.push_back(word);
  }
  RunResult r = run_command(command, dir_);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string(kUsingBuffer) +
                       "Fatal error, output file /dev/stdout would overwrite the part "
                       "LETTER02.spt; name another output file with -filename.\n");
  EXPECT_TRUE(read_file("LETTER02.spt") == letter_part(letter_, 2)) << "part 02 changed";
}

// Part 01 of a set may be as long as the largest part size, 32767 K.
TEST_F(JoinSafety, APart01OfTheLargestPartSizeJoins) {
  const std::string big = pattern_bytes(32767 * 1024 + 5000, 3);
  write_file("BIG.BIN", big);
  ASSERT_EQ(cutpart({"-f", "32767", "BIG.BIN"}).status, 1);
  ASSERT_EQ(unlink(path("BIG.BIN").c_str()), 0);

  RunResult r = sewpart({"BIG01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("BIG.BIN") == big);
}

// A symbolic link at the stored name would carry the data wherever it points.
class StoredNameIsALink : public JoinSafety, public ::testing::WithParamInterface<bool> {};

TEST_P(StoredNameIsALink, IsNotFollowed) {
  SKIP_UNLESS_POSIX_HOST();
  const bool target_exists = GetParam();
  write_letter_set();
  make_directory("elsewhere");
  if (target_exists) {
    write_file("elsewhere/config", "precious");
  }
  ASSERT_EQ(symlink("elsewhere/config", path("LETTER.DOC").c_str()), 0);

  RunResult r = sewpart({"LETTER01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, console("Fatal error, the output file LETTER.DOC stored in LETTER01.spt is a "
                           "symbolic link, which is not followed; remove the link or name the "
                           "output file with -filename.\n"));
  if (target_exists) {
    EXPECT_EQ(read_file("elsewhere/config"), "precious");
  }
  EXPECT_EQ(files("elsewhere"),
            target_exists ? std::vector<std::string>{"config"} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(TargetExists, StoredNameIsALink, ::testing::Bool(),
                         YesNoCaseName("Existing", "Dangling"));
MOVES_NO_DATA("TargetExists/StoredNameIsALink.*");

TEST_F(JoinSafety, FilenameThroughALinkIsTheUsersChoiceAndFollowed) {
  SKIP_UNLESS_POSIX_HOST();
  write_letter_set();
  make_directory("elsewhere");
  write_file("elsewhere/config", "old");
  ASSERT_EQ(symlink("elsewhere/config", path("LETTER.DOC").c_str()), 0);

  RunResult r = sewpart({"-filename", "LETTER.DOC", "LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("elsewhere/config") == letter_) << "the data did not go through the link";
}

// Control bytes in a stored name are shown escaped, on both streams, in -info and in the join
// (which refuses such a name). The messages are ASCII: any byte 0x80 to 0x9F in them is raw.
struct ControlName {
  const char* name;
  std::string stored;
  std::string shown;
};

const ControlName kControlNames[] = {
    {"EscapeSequence", "\x1b]0;owned\x07.TXT", "\\033]0;owned\\007.TXT"},
    {"ClearScreen", "\x1b[2JA.TXT", "\\033[2JA.TXT"},
    {"CarriageReturn", "A\rFatal.TXT", "A\\015Fatal.TXT"},
    {"LineFeed", "A\nB.TXT", "A\\012B.TXT"},
    {"Bell", "\aB", "\\007B"},
    // C1 controls, which terminals obey too: as UTF-8 and as single bytes.
    {"C1CsiAsUtf8",
     "A\xC2\x9B"
     "2J.TXT",
     "A\\302\\2332J.TXT"},
    {"C1NextLineAsUtf8",
     "A\xC2\x85"
     "B",
     "A\\302\\205B"},
    {"C1CsiAsASingleByte",
     "A\x9B"
     "2J.TXT",
     "A\\2332J.TXT"},
};

bool holds_raw_control_byte(const std::string& text) {
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\r') || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
      return true;
    }
  }
  return false;
}

class StoredNameWithControlBytes : public JoinSafety,
                                   public ::testing::WithParamInterface<ControlName> {
 protected:
  void SetUp() override {
    JoinSafety::SetUp();
    write_file("Q01.spt", first_part_header(GetParam().stored, "1") + "data");
  }
};

TEST_P(StoredNameWithControlBytes, InformationShowsItEscaped) {
  RunResult r = sewpart({"-info", "Q01.spt"});

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console(info_report(GetParam().shown, {{"Q01.spt", 4}}) + info_total(4, 1)));
  EXPECT_FALSE(holds_raw_control_byte(r.out));
  EXPECT_EQ(r.err, "");
}

TEST_P(StoredNameWithControlBytes, JoinRefusesItAndShowsItEscaped) {
  RunResult r = sewpart({"Q01.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, console("Fatal error, the name " + GetParam().shown +
                           " stored in Q01.spt is not a plain file name; name the output file "
                           "with -filename.\n"));
  EXPECT_FALSE(holds_raw_control_byte(r.err));
  EXPECT_EQ(files(), (std::vector<std::string>{"Q01.spt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredNameWithControlBytes, ::testing::ValuesIn(kControlNames),
                         CaseName());
MOVES_NO_DATA("Cases/StoredNameWithControlBytes.*");

// Joined into standard output, the stream holds the data alone: the progress lines go to
// standard error.
const std::string kLetterProgress = kUsingBuffer + reading("LETTER01.spt", 12267) +
                                    reading("LETTER02.spt", 12271) + reading("LETTER03.spt", 5462);

TEST_F(JoinSafety, JoinIntoAPipeOnStandardOutputCarriesTheDataAlone) {
  SKIP_UNLESS_POSIX_HOST();
  write_letter_set();

  RunResult r = sewpart({"-filename", "/dev/stdout", "LETTER01.spt"});

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == letter_) << "standard output holds " << r.out.size() << " bytes";
  EXPECT_EQ(r.err, console(kLetterProgress + join_summary(30000, "/dev/stdout")));
}

TEST_F(JoinSafety, JoinIntoARedirectedStandardOutputCarriesTheDataAlone) {
  SKIP_UNLESS_POSIX_HOST();
  write_letter_set();
  RunOptions options;
  options.output_file = "joined.bin";

  RunResult r = sewpart({"-filename", "/dev/stdout", "LETTER01.spt"}, options);

  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(read_file("joined.bin") == letter_) << "joined.bin differs from the letter";
  EXPECT_EQ(r.err, console(kLetterProgress + join_summary(30000, "/dev/stdout")));
}

TEST_F(JoinSafety, InformationThatCannotBeWrittenFails) {
  SKIP_UNLESS_POSIX_HOST();
  write_letter_set();
  RunOptions options;
  options.output_file = "/dev/full";

  RunResult r = sewpart({"-info", "LETTER01.spt"}, options);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, console("Fatal error while writing standard output; the report could not be "
                           "shown in full.\n"));
}

}  // namespace
}  // namespace cli
