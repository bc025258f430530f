// The splitting run: part names, headers and slices for the kinds of source name a user gives,
// the part count at the edges where the data just fills or overflows a part, the sources that
// need no split, and the refusals made before any part file is written.
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

// One part seen from the console and from the disk. The two paths differ once -path is given: the
// program joins directory and name with a backslash, so "out\LETTER01.spt" is the printed form of
// the file opened here as out/LETTER01.spt.
struct ExpectedPart {
  std::string shown;    // as in "Writing data to %s"
  std::string on_disk;  // path in the test directory
  // The exact bytes the part begins with, closing bar included. For a source LETTER.DOC in two
  // parts that is "Split:LETTER.DOC=2=0|" (21 bytes, with the part count) in part 01 and
  // "Sp:LETTER.DOC=02|" (17 bytes, with the part's own number) in part 02.
  std::string header;
  // Source bytes alone, without the header. In a full part this is the part size less the header,
  // such as 12288 - 21 = 12267.
  size_t data_size;
};

// Base of the suites below. One table of ExpectedPart rows drives both sides of a check:
// completed_split() turns it into the console output to expect, which expect_run() compares with
// the run, and expect_parts() holds the files on disk against the same rows.
class CutpartSplit : public CliTest {
 protected:
  // The output of a completed split into `parts` at `part_size`, whose closing hint names
  // `first_part`.
  static RunResult completed_split(long part_size, const std::vector<ExpectedPart>& parts,
                                   const std::string& first_part) {
    // The result is a full RunResult so that it can be passed to expect_run() directly, but
    // status, out and err are the fields filled in and compared.
    RunResult expected;
    // A completed split ends with status 1, just as the refusals below do; status 0 belongs to the
    // run that needs no split. The status alone therefore cannot tell a split from a refusal, and
    // the tests have to compare the output as well.
    expected.status = 1;
    expected.out = split_head(part_size);
    // Counts the bytes written, headers included, so it is larger than the source. For ARCHIVES
    // with 20000 bytes in two parts it is 12288 + (13 + 7729) = 20030.
    int64_t total = 0;
    for (const ExpectedPart& part : parts) {
      // One line per part, in table order, with the path as printed. The rows must therefore stand
      // in the order in which the parts are written.
      expected.out += writing(part.shown);
      total += static_cast<int64_t>(part.header.size() + part.data_size);
    }
    // first_part is passed separately because the closing hint gives the bare file name even when
    // the parts go to a -path directory: "LETTER01.spt", not "out\LETTER01.spt".
    expected.err = split_summary(total, static_cast<int>(parts.size()), first_part);
    // Both streams are converted here, after they are complete, so a caller compares the result as
    // it is. Tests that build their expected text by hand wrap it in console() themselves.
    expected.out = console(expected.out);
    expected.err = console(expected.err);
    return expected;
  }

  // All three checks are non-fatal, so one failing run reports its status and both streams
  // together, and the caller still goes on to look at the files.
  void expect_run(const RunResult& actual, const RunResult& expected) {
    EXPECT_EQ(actual.status, expected.status);
    EXPECT_EQ(actual.out, expected.out);
    EXPECT_EQ(actual.err, expected.err);
  }

  // Each part holds its header and then the next slice of the source; together they hold the
  // whole source.
  void expect_parts(const std::string& source, const std::vector<ExpectedPart>& parts) {
    // Start of the next slice in the source. It moves on by the expected data size, not by what
    // the file holds, so one bad part does not shift the comparison of those after it.
    size_t offset = 0;
    for (const ExpectedPart& part : parts) {
      // A missing part ends this helper, since there is nothing to read, but not the calling test:
      // a fatal assertion returns only from the function it stands in. That is also why the
      // function must return void.
      ASSERT_TRUE(exists(part.on_disk)) << part.on_disk;
      const std::string bytes = read_file(part.on_disk);
      // The size is compared exactly, so bytes left over from an older and longer file, or a slice
      // that is too long, show up here.
      EXPECT_EQ(bytes.size(), part.header.size() + part.data_size) << part.on_disk;
      EXPECT_EQ(bytes.substr(0, part.header.size()), part.header) << part.on_disk;
      // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing thousands of pattern
      // bytes; the message gives the source offset instead.
      EXPECT_TRUE(bytes.substr(part.header.size()) == source.substr(offset, part.data_size))
          << part.on_disk << " does not hold source bytes from " << offset;
      offset += part.data_size;
    }
    // Checks the table as much as the program: if the data sizes of a case do not add up to its
    // source size, the rows are wrong or a part is missing from them.
    EXPECT_EQ(offset, source.size()) << "the parts must hold the whole source";
  }
};

// --- Source names and output directories -------------------------------------------------------

struct NamingCase {
  const char* name;
  // Created in the order given, so a parent has to stand before its child, as in "data",
  // "data/sub".
  std::vector<std::string> directories;  // made before the run
  // Path with forward slashes that the test uses to write and read the file. The command line may
  // name the same file with backslashes, so the two are kept apart.
  std::string source;                    // on disk
  // Holds the options as well as the source name, because the way a path is typed is what these
  // cases vary.
  std::vector<std::string> arguments;    // the whole command line
  // All the cases stay above the default part size of 12288 bytes, without which there would be no
  // split. With 20000 bytes two parts are needed, with 30000 three.
  size_t source_size;
  std::vector<ExpectedPart> parts;
  // The bare name of part 01, without the -path directory.
  std::string first_part;            // as the closing hint names it
  std::string output_directory;      // on disk, "" for the test directory
  // The complete listing, so an unexpected extra file fails the test. Names stand in byte order, a
  // subdirectory appears with a trailing slash and its contents are not listed. If the source lies
  // in the listed directory, it belongs in here too.
  std::vector<std::string> listing;  // of the output directory after the run
};

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test.
// TestWithParam would bring in a second Test base and make the class ambiguous.
class CutpartNaming : public CutpartSplit, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(CutpartNaming, WritesNamedPartsWithHeadersAndSlices) {
  const NamingCase& c = GetParam();
  // Some of the names used here, such as those with a bar or a colon, cannot exist on every
  // platform. A non-empty answer is the reason to skip, and the check comes before anything is
  // created.
  if (const std::string why = posix_only_names(c.arguments); !why.empty()) {
    GTEST_SKIP() << why;
  }
  // Directories come first, as the source may lie in one of them and -path may name another.
  for (const std::string& directory : c.directories) {
    make_directory(directory);
  }
  const std::string source = pattern_bytes(c.source_size, 11);
  write_file(c.source, source);

  RunResult r = cutpart(c.arguments);

  // 12288 is the part size when no -filesize is given, and none of the naming cases gives one.
  expect_run(r, completed_split(12288, c.parts, c.first_part));
  expect_parts(source, c.parts);
  EXPECT_EQ(files(c.output_directory), c.listing);
  // Reads the source back after the run, which catches a splitter that writes to its input as well
  // as one that removes it.
  EXPECT_TRUE(read_file(c.source) == source) << "the source must stay as it was";
}

// The dot and 253 letters make 254 bytes. The extension is not shortened in the header, so with
// "A" the first header takes 6 + 255 + 5 = 266 bytes and leaves 12288 - 266 = 12022 for data; the
// second takes 262, and part 02 holds the remaining 7978.
const std::string kLongExtension = "." + std::string(253, 'x');  // with "A": 255 bytes

// The base name is cut to six bytes and joined with everything from the first dot on to form the
// name field: LONGNAME.DAT gives LONGNA.DAT. Part files are named from the cut base, a two-digit
// number and ".spt", which is left off when the source has no dot. A cut never splits a UTF-8
// character: AÄÖÜ has 7 bytes, byte 6 is the first half of Ü, so 5 bytes (AÄÖ) remain. The data
// sizes follow from the field: 9 bytes for AÄÖ.DAT make a 20-byte header and 12268 bytes of data.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartNaming,
    ::testing::Values(
        NamingCase{"NoExtension",
                   {},
                   "ARCHIVES",
                   {"ARCHIVES"},
                   20000,
                   {{"ARCHIV01", "ARCHIV01", "Split:ARCHIV=2=0|", 12271},
                    {"ARCHIV02", "ARCHIV02", "Sp:ARCHIV=02|", 7729}},
                   "ARCHIV01",
                   "",
                   {"ARCHIV01", "ARCHIV02", "ARCHIVES"}},
        NamingCase{"BaseNameCutToSixCharacters",
                   {},
                   "LONGNAME.DAT",
                   {"LONGNAME.DAT"},
                   30000,
                   {{"LONGNA01.spt", "LONGNA01.spt", "Split:LONGNA.DAT=3=0|", 12267},
                    {"LONGNA02.spt", "LONGNA02.spt", "Sp:LONGNA.DAT=02|", 12271},
                    {"LONGNA03.spt", "LONGNA03.spt", "Sp:LONGNA.DAT=03|", 5462}},
                   "LONGNA01.spt",
                   "",
                   {"LONGNA01.spt", "LONGNA02.spt", "LONGNA03.spt", "LONGNAME.DAT"}},
        NamingCase{"ExtensionFromTheFirstDot",
                   {},
                   "ARCHIVE.TAR.Z",
                   {"ARCHIVE.TAR.Z"},
                   30000,
                   {{"ARCHIV01.spt", "ARCHIV01.spt", "Split:ARCHIV.TAR.Z=3=0|", 12265},
                    {"ARCHIV02.spt", "ARCHIV02.spt", "Sp:ARCHIV.TAR.Z=02|", 12269},
                    {"ARCHIV03.spt", "ARCHIV03.spt", "Sp:ARCHIV.TAR.Z=03|", 5466}},
                   "ARCHIV01.spt",
                   "",
                   {"ARCHIV01.spt", "ARCHIV02.spt", "ARCHIV03.spt", "ARCHIVE.TAR.Z"}},
        NamingCase{"ExtensionThatIsOnlyADot",
                   {},
                   "REPORT.",
                   {"REPORT."},
                   20000,
                   {{"REPORT01.spt", "REPORT01.spt", "Split:REPORT.=2=0|", 12270},
                    {"REPORT02.spt", "REPORT02.spt", "Sp:REPORT.=02|", 7730}},
                   "REPORT01.spt",
                   "",
                   {"REPORT.", "REPORT01.spt", "REPORT02.spt"}},
        NamingCase{"SourceInSlashSeparatedDirectories",
                   {"data", "data/sub"},
                   "data/sub/ARCHIVE.ZIP",
                   {"data/sub/ARCHIVE.ZIP"},
                   20000,
                   {{"ARCHIV01.spt", "ARCHIV01.spt", "Split:ARCHIV.ZIP=2=0|", 12267},
                    {"ARCHIV02.spt", "ARCHIV02.spt", "Sp:ARCHIV.ZIP=02|", 7733}},
                   "ARCHIV01.spt",
                   "",
                   {"ARCHIV01.spt", "ARCHIV02.spt", "data/"}},
        NamingCase{"SourceInBackslashSeparatedDirectory",
                   {"data"},
                   "data/ARCHIVE.ZIP",
                   {"data\\ARCHIVE.ZIP"},
                   20000,
                   {{"ARCHIV01.spt", "ARCHIV01.spt", "Split:ARCHIV.ZIP=2=0|", 12267},
                    {"ARCHIV02.spt", "ARCHIV02.spt", "Sp:ARCHIV.ZIP=02|", 7733}},
                   "ARCHIV01.spt",
                   "",
                   {"ARCHIV01.spt", "ARCHIV02.spt", "data/"}},
        NamingCase{"SourceWithDriveAndDirectories",
                   {"C:", "C:/DATA", "C:/DATA/SUB"},
                   "C:/DATA/SUB/ARCHIVE.ZIP",
                   {"C:\\DATA\\SUB\\ARCHIVE.ZIP"},
                   20000,
                   {{"ARCHIV01.spt", "ARCHIV01.spt", "Split:ARCHIV.ZIP=2=0|", 12267},
                    {"ARCHIV02.spt", "ARCHIV02.spt", "Sp:ARCHIV.ZIP=02|", 7733}},
                   "ARCHIV01.spt",
                   "",
                   {"ARCHIV01.spt", "ARCHIV02.spt", "C:/"}},
        NamingCase{"SourceWithDriveOnly",
                   {},
                   "B:NOTES.DOC",
                   {"B:NOTES.DOC"},
                   20000,
                   {{"NOTES01.spt", "NOTES01.spt", "Split:NOTES.DOC=2=0|", 12268},
                    {"NOTES02.spt", "NOTES02.spt", "Sp:NOTES.DOC=02|", 7732}},
                   "NOTES01.spt",
                   "",
                   {"B:NOTES.DOC", "NOTES01.spt", "NOTES02.spt"}},
        NamingCase{"DotInDirectoryDoesNotCount",
                   {"V1.0"},
                   "V1.0/README",
                   {"V1.0\\README"},
                   20000,
                   {{"README01", "README01", "Split:README=2=0|", 12271},
                    {"README02", "README02", "Sp:README=02|", 7729}},
                   "README01",
                   "",
                   {"README01", "README02", "V1.0/"}},
        NamingCase{"EqualsSignOnlyInTheCutAwayPart",
                   {},
                   "ABCDEFG=H.TXT",
                   {"ABCDEFG=H.TXT"},
                   20000,
                   {{"ABCDEF01.spt", "ABCDEF01.spt", "Split:ABCDEF.TXT=2=0|", 12267},
                    {"ABCDEF02.spt", "ABCDEF02.spt", "Sp:ABCDEF.TXT=02|", 7733}},
                   "ABCDEF01.spt",
                   "",
                   {"ABCDEF01.spt", "ABCDEF02.spt", "ABCDEFG=H.TXT"}},
        NamingCase{"EqualsSignAndBarOnlyInTheDirectory",
                   {"a=b|c"},
                   "a=b|c/LETTER.DOC",
                   {"a=b|c/LETTER.DOC"},
                   20000,
                   {{"LETTER01.spt", "LETTER01.spt", "Split:LETTER.DOC=2=0|", 12267},
                    {"LETTER02.spt", "LETTER02.spt", "Sp:LETTER.DOC=02|", 7733}},
                   "LETTER01.spt",
                   "",
                   {"LETTER01.spt", "LETTER02.spt", "a=b|c/"}},
        NamingCase{"Utf8NameCutBeforeASplitCharacter",
                   {},
                   "AÄÖÜ.DAT",
                   {"AÄÖÜ.DAT"},
                   20000,
                   {{"AÄÖ01.spt", "AÄÖ01.spt", "Split:AÄÖ.DAT=2=0|", 12268},
                    {"AÄÖ02.spt", "AÄÖ02.spt", "Sp:AÄÖ.DAT=02|", 7732}},
                   "AÄÖ01.spt",
                   "",
                   {"AÄÖ01.spt", "AÄÖ02.spt", "AÄÖÜ.DAT"}},
        NamingCase{"Utf8NameCutBackOverAThreeByteCharacter",
                   {},
                   "a日本語.TXT",
                   {"a日本語.TXT"},
                   20000,
                   {{"a日01.spt", "a日01.spt", "Split:a日.TXT=2=0|", 12269},
                    {"a日02.spt", "a日02.spt", "Sp:a日.TXT=02|", 7731}},
                   "a日01.spt",
                   "",
                   {"a日01.spt", "a日02.spt", "a日本語.TXT"}},
        NamingCase{"Utf8NameCutAtACharacterBoundary",
                   {},
                   "日本語.TXT",
                   {"日本語.TXT"},
                   20000,
                   {{"日本01.spt", "日本01.spt", "Split:日本.TXT=2=0|", 12267},
                    {"日本02.spt", "日本02.spt", "Sp:日本.TXT=02|", 7733}},
                   "日本01.spt",
                   "",
                   {"日本01.spt", "日本02.spt", "日本語.TXT"}},
        NamingCase{"StrayContinuationBytesCutAwayWithTheAsciiByteBeforeThemKept",
                   {},
                   "abcde\x80\x80.TXT",
                   {"abcde\x80\x80.TXT"},
                   20000,
                   {{"abcde01.spt", "abcde01.spt", "Split:abcde.TXT=2=0|", 12268},
                    {"abcde02.spt", "abcde02.spt", "Sp:abcde.TXT=02|", 7732}},
                   "abcde01.spt",
                   "",
                   {"abcde01.spt", "abcde02.spt", "abcde\x80\x80.TXT"}},
        NamingCase{"LongestNameTheHostAllows",
                   {},
                   "A" + kLongExtension,
                   {"A" + kLongExtension},
                   20000,
                   {{"A01.spt", "A01.spt", "Split:A" + kLongExtension + "=2=0|", 12022},
                    {"A02.spt", "A02.spt", "Sp:A" + kLongExtension + "=02|", 7978}},
                   "A01.spt",
                   "",
                   {"A" + kLongExtension, "A01.spt", "A02.spt"}},
        NamingCase{"PathOut",
                   {"out"},
                   "LETTER.DOC",
                   {"-path", "out", "LETTER.DOC"},
                   20000,
                   {{"out\\LETTER01.spt", "out/LETTER01.spt", "Split:LETTER.DOC=2=0|", 12267},
                    {"out\\LETTER02.spt", "out/LETTER02.spt", "Sp:LETTER.DOC=02|", 7733}},
                   "LETTER01.spt",
                   "out",
                   {"LETTER01.spt", "LETTER02.spt"}},
        NamingCase{"PathDrive",
                   {"A:"},
                   "LETTER.DOC",
                   {"-path", "A:", "LETTER.DOC"},
                   20000,
                   {{"A:\\LETTER01.spt", "A:/LETTER01.spt", "Split:LETTER.DOC=2=0|", 12267},
                    {"A:\\LETTER02.spt", "A:/LETTER02.spt", "Sp:LETTER.DOC=02|", 7733}},
                   "LETTER01.spt",
                   "A:",
                   {"LETTER01.spt", "LETTER02.spt"}},
        NamingCase{"PathEndingInBackslashGetsAnother",
                   {"out"},
                   "LETTER.DOC",
                   {"-path", "out\\", "LETTER.DOC"},
                   20000,
                   {{"out\\\\LETTER01.spt", "out/LETTER01.spt", "Split:LETTER.DOC=2=0|", 12267},
                    {"out\\\\LETTER02.spt", "out/LETTER02.spt", "Sp:LETTER.DOC=02|", 7733}},
                   "LETTER01.spt",
                   "out",
                   {"LETTER01.spt", "LETTER02.spt"}},
        NamingCase{
            "PathWithBackslashSeparatedDirectories",
            {"out", "out/sub"},
            "LETTER.DOC",
            {"-path", "out\\sub", "LETTER.DOC"},
            20000,
            {{"out\\sub\\LETTER01.spt", "out/sub/LETTER01.spt", "Split:LETTER.DOC=2=0|", 12267},
             {"out\\sub\\LETTER02.spt", "out/sub/LETTER02.spt", "Sp:LETTER.DOC=02|", 7733}},
            "LETTER01.spt",
            "out/sub",
            {"LETTER01.spt", "LETTER02.spt"}},
        NamingCase{"PathAndSourceInOtherDirectories",
                   {"in", "out"},
                   "in/ARCHIVES",
                   {"-path", "out", "in\\ARCHIVES"},
                   20000,
                   {{"out\\ARCHIV01", "out/ARCHIV01", "Split:ARCHIV=2=0|", 12271},
                    {"out\\ARCHIV02", "out/ARCHIV02", "Sp:ARCHIV=02|", 7729}},
                   "ARCHIV01",
                   "out",
                   {"ARCHIV01", "ARCHIV02"}}),
    CaseName());

// A file already standing where a part goes is replaced, not appended to.
TEST_F(CutpartSplit, ExistingPartFileIsReplaced) {
  // 20000 bytes fill part 01 with 12267 and leave 7733 for part 02, which makes files of 12288 and
  // 7750 bytes.
  const std::string source = pattern_bytes(20000, 5);
  write_file("LETTER.DOC", source);
  // Both old files are longer than the parts that replace them (50000 against 12288, 9000 against
  // 7750). If the program opened them without truncating, the old tail would remain and the size
  // check in expect_parts() would fail.
  write_file("LETTER01.spt", std::string(50000, 'x'));
  write_file("LETTER02.spt", std::string(9000, 'y'));
  const std::vector<ExpectedPart> parts = {
      {"LETTER01.spt", "LETTER01.spt", "Split:LETTER.DOC=2=0|", 12267},
      {"LETTER02.spt", "LETTER02.spt", "Sp:LETTER.DOC=02|", 7733}};

  RunResult r = cutpart({"LETTER.DOC"});

  expect_run(r, completed_split(12288, parts, "LETTER01.spt"));
  expect_parts(source, parts);
}

// --- Part count ----------------------------------------------------------------------------------

// LETTER.DOC (name field of 10 bytes) at a given part size: every part but the last is exactly
// the part size, part 01 announces the number of parts written, and no further part exists.
struct CountCase {
  const char* name;
  // Options only; the test appends LETTER.DOC after them.
  std::vector<std::string> options;
  // In bytes, and it must agree with the options: 12288 when there are none, 1024 for "-filesize
  // 1", which counts in units of 1024.
  long part_size;
  size_t source_size;
  int count;
  // Size of the whole last file, header included, unlike ExpectedPart::data_size. A later header
  // for LETTER.DOC takes 17 bytes up to part 99, so a last part carrying a single byte of data is
  // 18 bytes long.
  size_t last_part_size;
};

// Derives the rows from the part size and count instead of listing them, which keeps a case of 99
// parts to one line.
class CutpartPartCount : public CutpartSplit, public ::testing::WithParamInterface<CountCase> {
 protected:
  // Every part but the last gets the full part size, and the header is taken off to find its data.
  // For {1024, 9060, 10, 19} this gives 1002 bytes in part 01, 1007 in each of parts 02 to 09 and
  // 2 in part 10, together 9060.
  static std::vector<ExpectedPart> expected_parts(const CountCase& c) {
    std::vector<ExpectedPart> parts;
    for (int number = 1; number <= c.count; ++number) {
      // These runs have no -path, so the printed name and the name on disk are the same and the
      // row below uses one string for both.
      const std::string name = part_name("LETTER", number);
      // Part 01 carries the total count, so its header grows with the digits of that count. Later
      // parts carry their own number.
      const std::string header = number == 1
                                     ? first_part_header("LETTER.DOC", std::to_string(c.count))
                                     : later_part_header("LETTER.DOC", part_number_field(number));
      // The cast keeps both branches of the conditional unsigned; part_size is signed because the
      // refusal cases need negative sizes in theirs.
      const size_t size = number == c.count ? c.last_part_size : static_cast<size_t>(c.part_size);
      // The subtraction is unsigned, so last_part_size must not be smaller than the last part's
      // header.
      parts.push_back({name, name, header, size - header.size()});
    }
    return parts;
  }
};

TEST_P(CutpartPartCount, AnnouncesThePartsWritten) {
  const CountCase& c = GetParam();
  // The source size is chosen per case to land exactly on an edge, so expect_parts() also proves
  // that the derived rows add up to it.
  const std::string source = pattern_bytes(c.source_size, 13);
  write_file("LETTER.DOC", source);
  std::vector<std::string> arguments = c.options;
  arguments.push_back("LETTER.DOC");

  RunResult r = cutpart(arguments);

  const std::vector<ExpectedPart> parts = expected_parts(c);
  expect_run(r, completed_split(c.part_size, parts, "LETTER01.spt"));
  expect_parts(source, parts);
  // One file more than the count, for LETTER.DOC itself. expect_parts() looks only at the parts it
  // expects, so this is the check that notices a surplus one, such as an empty part after data
  // that ends exactly at a boundary.
  EXPECT_EQ(files().size(), static_cast<size_t>(c.count) + 1) << "source and parts only";
}

// Two parts of 12288 hold 12267 + 12271 = 24538 bytes; one more opens a third part of 17 + 1 = 18.
// At 1024, nine parts hold 1003 + 8 * 1007 = 9059. Byte 9060 needs a tenth part, and "10" makes
// the first header one byte longer, so part 01 drops to 1002, one of its bytes moves on, and part
// 10 holds 2 bytes, not 1: 17 + 2 = 19. Full sets of 10 and 99 hold 1002 + 9 * 1007 = 10065 and
// 1002 + 98 * 1007 = 99688.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartPartCount,
    ::testing::Values(
        CountCase{"OneByteOverThePartSize", {}, 12288, 12289, 2, 39},
        CountCase{"DataEndsWithTheSecondPart", {}, 12288, 24538, 2, 12288},
        CountCase{"OneByteMoreSpillsIntoAThirdPart", {}, 12288, 24539, 3, 18},
        CountCase{"LastSpilledByte", {}, 12288, 24541, 3, 20},
        CountCase{"ThreePartsByTheSimpleCount", {}, 12288, 24542, 3, 21},
        CountCase{"NinePartsFull", {"-filesize", "1"}, 1024, 9059, 9, 1024},
        CountCase{"TenPartsWidenTheFirstHeader", {"-filesize", "1"}, 1024, 9060, 10, 19},
        CountCase{"TenPartsFull", {"-filesize", "1"}, 1024, 10065, 10, 1024},
        CountCase{"SpillIntoAnEleventhPart", {"-filesize", "1"}, 1024, 10066, 11, 18},
        CountCase{"NinetyNinePartsExactly", {"-filesize", "1"}, 1024, 99688, 99, 1024}),
    CaseName());

// --- No split needed -----------------------------------------------------------------------------

struct NoNeedCase {
  const char* name;
  std::vector<std::string> options;
  // The size the program reports, in bytes, which is also the largest source that needs no split.
  long part_size;
  size_t source_size;
};

// Sources no larger than the part size. The run ends before any header is taken into account,
// which is why a file of exactly 12288 bytes stays whole although a part of that size could hold
// only 12267 bytes of it.
class CutpartNoNeed : public CutpartSplit, public ::testing::WithParamInterface<NoNeedCase> {};

TEST_P(CutpartNoNeed, EndsWithStatusZeroAndNoPart) {
  const NoNeedCase& c = GetParam();
  write_file("LETTER.DOC", pattern_bytes(c.source_size));
  std::vector<std::string> arguments = c.options;
  arguments.push_back("LETTER.DOC");

  RunResult r = cutpart(arguments);

  // The one outcome in these tests with status 0; a completed split gives 1.
  EXPECT_EQ(r.status, 0);
  // Standard output stops at the file size line. A run that goes on to split or to refuse prints
  // split_head() instead.
  EXPECT_EQ(r.out, console(file_size_line(c.part_size)));
  EXPECT_EQ(r.err, console("No need to split file.\n"));
  // Comparing the whole listing shows both that no part was made and that the source is still
  // there.
  EXPECT_EQ(files(), std::vector<std::string>{"LETTER.DOC"});
}

// The size comparison comes before the check that a part has room for data: an empty source at
// part size 0 is not larger than the part size, so it ends as "no need" and not as a refusal. One
// byte at size 0, or an empty source at -1024, is larger and appears among the refusals below.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartNoNeed,
    ::testing::Values(NoNeedCase{"SizeEqualToThePartSize", {}, 12288, 12288},
                      NoNeedCase{"EmptySource", {}, 12288, 0}, NoNeedCase{"OneByte", {}, 12288, 1},
                      NoNeedCase{"EqualToAGivenPartSize", {"-f", "1"}, 1024, 1024},
                      NoNeedCase{"EmptySourceAtPartSizeZero", {"-f", "0"}, 0, 0}),
    CaseName());
MOVES_NO_DATA("Cases/CutpartNoNeed.*");

// --- Refusals before any part file ---------------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::vector<std::string> directories;
  // The path the test writes; the arguments may spell the same file with a backslash.
  std::string source;  // on disk
  std::vector<std::string> arguments;
  size_t source_size;
  // The size in bytes that the output reports, after the -filesize value has been reduced to 16
  // bits and multiplied by 1024. It can be zero or negative.
  long part_size;
  // Everything expected on standard error before console() is applied, including a note about a
  // changed -filesize value where there is one.
  std::string message;
};

// Runs that fail on the part size, the number of parts or the name. None of these cases uses
// -path, so any part would appear in the test directory, where the test compares listings.
class CutpartRefusal : public CutpartSplit, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CutpartRefusal, RefusesBeforeAnyPartFile) {
  const RefusalCase& c = GetParam();
  if (const std::string why = posix_only_names(c.arguments); !why.empty()) {
    GTEST_SKIP() << why;
  }
  for (const std::string& directory : c.directories) {
    make_directory(directory);
  }
  const std::string source = pattern_bytes(c.source_size, 17);
  write_file(c.source, source);
  // Taken after the source and directories are made, so that the comparison after the run shows
  // only what the program did.
  const std::vector<std::string> before = files();

  RunResult r = cutpart(c.arguments);

  EXPECT_EQ(r.status, 1);
  // The heading is printed before the refusal, but no "Writing data" line follows it.
  EXPECT_EQ(r.out, console(split_head(c.part_size)));
  EXPECT_EQ(r.err, console(c.message));
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(read_file(c.source) == source) << "the source must stay as it was";
}

// The message gives the rejected size in bytes, while the advice is in -filesize units of 1024
// bytes. That is why "-f -1" is reported as -1024.
std::string no_room(long part_size) {
  return "Fatal error, a file size of " + std::to_string(part_size) +
         " bytes leaves no room for data; give -filesize a value from 1 to 32767.\n";
}

// The refusal names the -filesize values that fit the source in one set: from the smallest to
// the largest a part can be.
std::string too_many_parts(const std::string& source, int needed, int advised_file_size) {
  return "Fatal error, " + source + " would need " + std::to_string(needed) +
         " parts, more than the 32767 a set can hold; give -filesize a value from " +
         std::to_string(advised_file_size) + " to 32767.\n";
}

// '=' and '|' delimit the fields of a part header, so a name holding one could not be read back.
// What counts is the name field after the cut: ABCDEFG=H.TXT is split normally, as its '=' falls
// behind the sixth byte.
std::string unstorable_name(const std::string& name_field) {
  return "Fatal error, the name " + name_field +
         " cannot be stored in a part header (it holds '=' or '|'); rename the file and split it "
         "again.\n";
}

// Expects the name already escaped, each control byte as a backslash and three octal digits: 0x1b
// is written \033 and a line feed \012. The helper does no escaping itself, so the cases spell out
// what the user must see.
std::string control_in_name(const std::string& shown_name_field) {
  return "Fatal error, the name " + shown_name_field +
         " holds a control character, which the joiner refuses as a file name; rename the file "
         "and split it again.\n";
}

// A -filesize value wraps to signed 16 bits: 65536 becomes 0, 32768 becomes -32768, and 100000 -
// 131072 gives -31072; text such as "abc" counts as 0. The limit of 32909157 bytes at 1 K is 999 +
// 98 * 1007 + 900 * 1006 + 9000 * 1005 + 22768 * 1004, as headers grow with the part number. Five
// stray \x80 bytes after "ab" are cut plainly at six bytes, leaving four. The literals
// "ab\xC2\x9B" and "2J.TXT" must stay separate, because a hex escape would take in the digit 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartRefusal,
    ::testing::Values(
        RefusalCase{
            "PartSizeZero", {}, "LETTER.DOC", {"-f", "0", "LETTER.DOC"}, 20000, 0, no_room(0)},
        RefusalCase{"PartSizeNegative",
                    {},
                    "LETTER.DOC",
                    {"-f", "-1", "LETTER.DOC"},
                    20000,
                    -1024,
                    no_room(-1024)},
        RefusalCase{"PartSizeFromText",
                    {},
                    "LETTER.DOC",
                    {"-f", "abc", "LETTER.DOC"},
                    20000,
                    0,
                    no_room(0)},
        RefusalCase{"PartSize65536",
                    {},
                    "LETTER.DOC",
                    {"-f", "65536", "LETTER.DOC"},
                    20000,
                    0,
                    file_size_note("65536", 0) + no_room(0)},
        RefusalCase{"PartSizeMostNegative",
                    {},
                    "LETTER.DOC",
                    {"-f", "32768", "LETTER.DOC"},
                    20000,
                    -33554432,
                    file_size_note("32768", -32768) + no_room(-33554432)},
        RefusalCase{"PartSize100000IsNegative",
                    {},
                    "LETTER.DOC",
                    {"-f", "100000", "LETTER.DOC"},
                    20000,
                    -31072 * 1024,
                    file_size_note("100000", -31072) + no_room(-31072 * 1024)},
        RefusalCase{"PartSizeZeroOneByteSource",
                    {},
                    "LETTER.DOC",
                    {"-f", "0", "LETTER.DOC"},
                    1,
                    0,
                    no_room(0)},
        RefusalCase{"NegativePartSizeEmptySource",
                    {},
                    "LETTER.DOC",
                    {"-f", "-1", "LETTER.DOC"},
                    0,
                    -1024,
                    no_room(-1024)},
        // 32767 parts of 1 K hold 32909157 bytes of LETTER.DOC: one byte more needs 32768.
        RefusalCase{"OnePartMoreThanASetHolds",
                    {},
                    "LETTER.DOC",
                    {"-f", "1", "LETTER.DOC"},
                    32909158,
                    1024,
                    too_many_parts("LETTER.DOC", 32768, 2)},
        RefusalCase{"TooManyPartsNamesThePathAsTyped",
                    {"data"},
                    "data/REPORT.TXT",
                    {"-f", "1", "data\\REPORT.TXT"},
                    32909158,
                    1024,
                    too_many_parts("data\\REPORT.TXT", 32768, 2)},
        RefusalCase{"EqualsSignInBaseName",
                    {},
                    "A=B.TXT",
                    {"A=B.TXT"},
                    20000,
                    12288,
                    unstorable_name("A=B.TXT")},
        RefusalCase{
            "BarInBaseName", {}, "R|.TXT", {"R|.TXT"}, 20000, 12288, unstorable_name("R|.TXT")},
        RefusalCase{"BarInExtension",
                    {},
                    "REPORT.T|T",
                    {"REPORT.T|T"},
                    20000,
                    12288,
                    unstorable_name("REPORT.T|T")},
        RefusalCase{"EqualsSignInExtensionOfSourceInDirectory",
                    {"data"},
                    "data/LETTER.D=C",
                    {"data/LETTER.D=C"},
                    20000,
                    12288,
                    unstorable_name("LETTER.D=C")},
        // The joiner refuses a name with a control character as the rebuilt file's name, so
        // the splitter writes no set that holds one; the name is shown with it escaped.
        RefusalCase{"EscapeInBaseName",
                    {},
                    "A\x1b[2J.TXT",
                    {"A\x1b[2J.TXT"},
                    20000,
                    12288,
                    control_in_name("A\\033[2J.TXT")},
        RefusalCase{"LineFeedInExtension",
                    {},
                    "REPORT.T\nT",
                    {"REPORT.T\nT"},
                    20000,
                    12288,
                    control_in_name("REPORT.T\\012T")},
        RefusalCase{"C1ControlAsUtf8",
                    {},
                    "ab\xC2\x9B"
                    "2J.TXT",
                    {"ab\xC2\x9B"
                     "2J.TXT"},
                    20000,
                    12288,
                    control_in_name("ab\\302\\2332J.TXT")},
        RefusalCase{"C1ControlAsASingleByte",
                    {},
                    "REPORT.\x85",
                    {"REPORT.\x85"},
                    20000,
                    12288,
                    control_in_name("REPORT.\\205")},
        RefusalCase{"StrayByteKeptByTheCutWithinReachOfNoCharacter",
                    {},
                    "ab\x80\x80\x80\x80\x80.TXT",
                    {"ab\x80\x80\x80\x80\x80.TXT"},
                    20000,
                    12288,
                    control_in_name("ab\\200\\200\\200\\200.TXT")},
        RefusalCase{"EmptyNameField",
                    {},
                    "x:",
                    {"x:"},
                    20000,
                    12288,
                    "Fatal error, x: leaves no file name for the part headers (\"\"); rename the "
                    "file and split it again.\n"}),
    CaseName());
MOVES_NO_DATA("Cases/CutpartRefusal.*");

// Sources far too large for the default part size, made sparse: the refusal says which
// -filesize values fit, or, for a file larger than 32767 of the largest parts hold, says so and
// gives that size. Nothing is written.
struct AdviceCase {
  const char* name;
  // Serves as the file's name on disk and as the last argument, so it must be a plain name.
  std::string source;
  // 64 bits wide, since the sizes go up to 2 TiB.
  int64_t source_size;
  std::vector<std::string> options;
  long part_size;
  std::string message;
};

// Separate from CutpartRefusal because that test builds the whole source in memory, which is out
// of the question for sizes in the gigabytes.
class CutpartAdvice : public CutpartSplit, public ::testing::WithParamInterface<AdviceCase> {};

TEST_P(CutpartAdvice, NamesAFileSizeThatFitsOrTheLargestSet) {
  const AdviceCase& c = GetParam();
  // truncate() does not create a file, so an empty one has to be there first.
  write_file(c.source, "");
  // Extending the file this way sets its length without writing data. The file system must support
  // files of this length; if it does not, the test stops here with a message instead of running
  // the splitter on a wrong size.
  ASSERT_EQ(::truncate(path(c.source).c_str(), static_cast<off_t>(c.source_size)), 0)
      << "cannot make a sparse source of " << c.source_size << " bytes";
  std::vector<std::string> arguments = c.options;
  arguments.push_back(c.source);

  RunResult r = cutpart(arguments);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(c.part_size)));
  EXPECT_EQ(r.err, console(c.message));
  // The listing is enough to show that nothing was written; the source is not read back, as that
  // would mean reading up to 2 TiB.
  EXPECT_EQ(files(), std::vector<std::string>{c.source});
}

// 32767 parts of 33553408 bytes hold 1099444520960 bytes, less a first header
// ("Split:backup.tar=32767=0|", 25 bytes) and 32766 later ones (17 to 20 bytes each).
std::string larger_than_the_largest_set(const std::string& source, int needed) {
  return "Fatal error, " + source + " would need " + std::to_string(needed) +
         " parts, more than the 32767 a set can hold, and it is larger than the largest set can "
         "hold (1099443875685 bytes, at -filesize 32767); compress it or divide it into smaller "
         "files first.\n";
}

// The type is int64_t so that products such as 5120 * kMiB are computed in 64 bits; 5 GiB does not
// fit in a 32-bit int.
constexpr int64_t kMiB = 1024 * 1024;

// The advised value is the smallest that fits. For 5 GiB (5368709120 bytes), 32767 parts of 160 K
// come to 5368545280 bytes even before headers, which is too little, so 161 is named. The source
// of 401996646 bytes is one byte more than 32767 parts of 12288 hold for this name, so it needs
// 32768 parts and 13 is advised. The last two cases already run at 32767 and get the other
// message.
INSTANTIATE_TEST_SUITE_P(Cases, CutpartAdvice,
                         ::testing::Values(
                             // 32767 parts of 32 K hold less than 1 GiB, of 33 K more.
                             AdviceCase{"OneGiB",
                                        "backup.tar",
                                        1024 * kMiB,
                                        {},
                                        12288,
                                        too_many_parts("backup.tar", 87523, 33)},
                             AdviceCase{"OneGiBAtTooSmallAFileSize",
                                        "backup.tar",
                                        1024 * kMiB,
                                        {"-f", "32"},
                                        32768,
                                        too_many_parts("backup.tar", 32788, 33)},
                             AdviceCase{"OneByteMoreThanTheLargestSetAtTheDefaultSize",
                                        "backup.tar",
                                        401996646,
                                        {},
                                        12288,
                                        too_many_parts("backup.tar", 32768, 13)},
                             AdviceCase{"FiveGiB",
                                        "backup.tar",
                                        5120 * kMiB,
                                        {},
                                        12288,
                                        too_many_parts("backup.tar", 437646, 161)},
                             AdviceCase{"TwoTiBAtTheLargestFileSize",
                                        "backup.tar",
                                        2048 * 1024 * kMiB,
                                        {"-f", "32767"},
                                        33553408,
                                        larger_than_the_largest_set("backup.tar", 65539)},
                             AdviceCase{"OneByteMoreThanTheLargestSet",
                                        "backup.tar",
                                        1099443875686,
                                        {"-f", "32767"},
                                        33553408,
                                        larger_than_the_largest_set("backup.tar", 32768)}),
                         CaseName());
MOVES_NO_DATA("Cases/CutpartAdvice.*");

// --- Never writing onto the source ---------------------------------------------------------------

enum class LinkKind { symbolic, hard };

struct Link {
  LinkKind kind;
  std::string at;      // path of the new link
  // For a hard link this is a path in the test directory instead.
  std::string target;  // what it points to (a symbolic link's text, relative to its directory)
};

struct SameFileCase {
  const char* name;
  std::vector<std::string> directories;
  std::string source;  // on disk
  // Made after the source, in the order given.
  std::vector<Link> links;
  std::vector<std::string> arguments;
  // With the backslash the program puts between directory and name, and with the -path text
  // unchanged: "-path ." gives ".\ABCDEF01.spt".
  std::string part_path;  // the refused part, as composed
};

// Each case arranges that part 01 lands on the source, either because the names agree
// (ABCDEF01.spt is cut to ABCDEF, and its first part is ABCDEF01.spt again) or through a link.
class CutpartSameFile : public CutpartSplit, public ::testing::WithParamInterface<SameFileCase> {
 protected:
  void make_link(const Link& link) {
    const std::string at = path(link.at);
    if (link.kind == LinkKind::symbolic) {
      // The target text goes in unchanged, because the system resolves it from the directory in
      // which the link stands.
      ASSERT_EQ(symlink(link.target.c_str(), at.c_str()), 0) << at;
    } else {
      // A hard link is made from an existing file, so its target needs the full path() here. The
      // leading :: is required, as the parameter named link hides the function.
      ASSERT_EQ(::link(path(link.target).c_str(), at.c_str()), 0) << at;
    }
  }
};

TEST_P(CutpartSameFile, RefusesAPartPathThatIsTheSource) {
  const SameFileCase& c = GetParam();
  for (const std::string& directory : c.directories) {
    make_directory(directory);
  }
  const std::string source = pattern_bytes(20000, 19);
  write_file(c.source, source);
  // The links come after the source, since a hard link cannot be made to a file that does not
  // exist yet.
  for (const Link& link : c.links) {
    make_link(link);
  }
  // files() does not descend into subdirectories, so each one gets its own listing. The entries
  // have the same index as c.directories, which the loop at the end relies on.
  std::vector<std::vector<std::string>> before;
  for (const std::string& directory : c.directories) {
    before.push_back(files(directory));
  }
  const std::vector<std::string> before_here = files();

  RunResult r = cutpart(c.arguments);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288)));
  // The refused path is shown as composed, not resolved, so the user sees it in the form the
  // command line led to.
  EXPECT_EQ(r.err, console("Fatal error, part file " + c.part_path +
                           " would overwrite the file being split; rename the file or write the "
                           "parts elsewhere with -path.\n"));
  // The essential check: opening the part for writing would have emptied the source before it was
  // read.
  EXPECT_TRUE(read_file(c.source) == source) << "the source must stay as it was";
  EXPECT_EQ(files(), before_here);
  for (size_t i = 0; i < c.directories.size(); ++i) {
    EXPECT_EQ(files(c.directories[i]), before[i]) << c.directories[i];
  }
}

// The source has 20000 bytes, so a set of two parts is planned in every case. In the hard link
// case the source lies in sub and there is no -path, so part 01 would go to the test directory,
// where the link of that name is the source itself. In the last case LETTER01.spt is a symbolic
// link, and writing to it would write into LETTER.DOC.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartSameFile,
    ::testing::Values(
        SameFileCase{
            "SourceNamedAsItsFirstPart", {}, "ABCDEF01.spt", {}, {"ABCDEF01.spt"}, "ABCDEF01.spt"},
        SameFileCase{
            "PathDot", {}, "ABCDEF01.spt", {}, {"-path", ".", "ABCDEF01.spt"}, ".\\ABCDEF01.spt"},
        SameFileCase{"PathToTheSourceDirectory",
                     {"sub"},
                     "sub/ABCDEF01.spt",
                     {},
                     {"-path", "sub", "sub\\ABCDEF01.spt"},
                     "sub\\ABCDEF01.spt"},
        SameFileCase{"PathThroughDotDot",
                     {"sub", "other"},
                     "sub/ABCDEF01.spt",
                     {},
                     {"-path", "other\\..\\sub", "sub/ABCDEF01.spt"},
                     "other\\..\\sub\\ABCDEF01.spt"},
        SameFileCase{"PathThroughSymbolicLinkToTheSourceDirectory",
                     {"sub"},
                     "sub/ABCDEF01.spt",
                     {{LinkKind::symbolic, "link", "sub"}},
                     {"-p", "link", "sub/ABCDEF01.spt"},
                     "link\\ABCDEF01.spt"},
        SameFileCase{"PartPathIsAHardLinkToTheSource",
                     {"sub"},
                     "sub/ABCDEF01.spt",
                     {{LinkKind::hard, "ABCDEF01.spt", "sub/ABCDEF01.spt"}},
                     {"sub/ABCDEF01.spt"},
                     "ABCDEF01.spt"},
        SameFileCase{"PartPathIsASymbolicLinkToTheSource",
                     {},
                     "LETTER.DOC",
                     {{LinkKind::symbolic, "LETTER01.spt", "LETTER.DOC"}},
                     {"LETTER.DOC"},
                     "LETTER01.spt"}),
    CaseName());
MOVES_NO_DATA("Cases/CutpartSameFile.*");

// Every part path is checked before the first part is written: a source named as part 02 of
// its own set is refused before part 01 is made.
TEST_F(CutpartSplit, SourceNamedAsItsSecondPartIsRefusedBeforeAnyPartIsWritten) {
  // The size matters: 20000 bytes need two parts, so ABCDEF02.spt really is a path of this set. A
  // source of up to 12288 bytes would end without a split.
  const std::string source = pattern_bytes(20000, 23);
  write_file("ABCDEF02.spt", source);

  RunResult r = cutpart({"ABCDEF02.spt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(12288)));
  EXPECT_EQ(r.err, console("Fatal error, part file ABCDEF02.spt would overwrite the file being "
                           "split; rename the file or write the parts elsewhere with -path.\n"));
  EXPECT_TRUE(read_file("ABCDEF02.spt") == source) << "the source must stay as it was";
  // ABCDEF01.spt must not be listed. A check made just before each part is opened would have left
  // it behind.
  EXPECT_EQ(files(), (std::vector<std::string>{"ABCDEF02.spt"}));
}

// A symbolic link to no file at a part path would take the part wherever it points (or fail
// the open halfway through the set): it is refused before part 01 is written, and when the run
// asks for each part's directory, before that part.
struct DanglingLinkCase {
  const char* name;
  std::vector<std::string> directories;
  std::string link;    // where the link stands
  // Names no existing file in any of the cases. For a link inside out it has to begin with "../",
  // as it is resolved from there.
  std::string target;  // what it points to, relative to its directory
  std::vector<std::string> arguments;
  // One line per question; an empty line accepts the directory as it is. Empty for runs that ask
  // nothing.
  std::string input;                 // answers to the questions of an interactive run
  // Given per case, because the interactive run prints questions and the line for part 01 before
  // it is refused.
  std::string out;                   // standard output
  std::string part_path;             // the refused part, as composed
  // Lists the link itself by name when it stands in the test directory, although it leads nowhere.
  std::vector<std::string> listing;  // the test directory afterwards
};

class CutpartDanglingLink : public CutpartSplit,
                            public ::testing::WithParamInterface<DanglingLinkCase> {};

TEST_P(CutpartDanglingLink, IsRefusedBeforeThePartIsWritten) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "links are made with POSIX calls";
  }
  const DanglingLinkCase& c = GetParam();
  for (const std::string& directory : c.directories) {
    make_directory(directory);
  }
  // 30000 bytes make three parts, which the case with its link at part 03 needs.
  const std::string source = pattern_bytes(30000, 31);
  write_file("LETTER.DOC", source);
  ASSERT_EQ(symlink(c.target.c_str(), path(c.link).c_str()), 0) << c.link;

  RunResult r = cutpart(c.arguments, input_only(c.input));

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(c.out));
  EXPECT_EQ(r.err, console("Fatal error, part file " + c.part_path +
                           " is a symbolic link to no file; remove the link or write the parts "
                           "elsewhere with -path.\n"));
  EXPECT_EQ(files(), c.listing);
  // Opening a dangling link for writing would create its target, so a file in this directory would
  // mean the part had gone through the link. Every case must therefore create "elsewhere", even
  // the one whose link points into a missing directory.
  EXPECT_EQ(files("elsewhere"), std::vector<std::string>{}) << "nothing is created through it";
}

// Runs without questions stop at the heading, even when the link stands at the last part, and
// leave no part behind. In the interactive case part 01 has been written by the time part 02 is
// asked for, so LETTER01.spt stays in the listing, and the output ends with the second question
// and no "Writing data" line after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CutpartDanglingLink,
    ::testing::Values(DanglingLinkCase{"AtTheLastPart",
                                       {"elsewhere"},
                                       "LETTER03.spt",
                                       "elsewhere/LETTER03.spt",
                                       {"LETTER.DOC"},
                                       "",
                                       split_head(12288),
                                       "LETTER03.spt",
                                       {"LETTER.DOC", "LETTER03.spt", "elsewhere/"}},
                      DanglingLinkCase{"AtPartOneIntoAMissingDirectory",
                                       {"elsewhere"},
                                       "LETTER01.spt",
                                       "missing/LETTER01.spt",
                                       {"LETTER.DOC"},
                                       "",
                                       split_head(12288),
                                       "LETTER01.spt",
                                       {"LETTER.DOC", "LETTER01.spt", "elsewhere/"}},
                      DanglingLinkCase{"InThePathDirectory",
                                       {"elsewhere", "out"},
                                       "out/LETTER02.spt",
                                       "../elsewhere/LETTER02.spt",
                                       {"-path", "out", "LETTER.DOC"},
                                       "",
                                       split_head(12288),
                                       "out\\LETTER02.spt",
                                       {"LETTER.DOC", "elsewhere/", "out/"}},
                      DanglingLinkCase{
                          "AtAPartAskedFor",
                          {"elsewhere"},
                          "LETTER02.spt",
                          "elsewhere/LETTER02.spt",
                          {"-interactive", "LETTER.DOC"},
                          "\n\n\n",
                          split_head(12288) + prompt("LETTER01.spt") + writing("LETTER01.spt") +
                              prompt("LETTER02.spt"),
                          "LETTER02.spt",
                          {"LETTER.DOC", "LETTER01.spt", "LETTER02.spt", "elsewhere/"}}),
    CaseName());

// A source named like a part may be split when its parts go elsewhere.
TEST_F(CutpartSplit, SourceNamedLikeAPartSplitsIntoAnotherDirectory) {
  // The counterpart of the refusals above: the same kind of name is accepted once -path leads to a
  // different directory, so what matters is the file a path reaches and not its last component.
  const std::string source = pattern_bytes(20000, 29);
  write_file("ABCDEF01.spt", source);
  make_directory("sub");
  const std::vector<ExpectedPart> parts = {
      {"sub\\ABCDEF01.spt", "sub/ABCDEF01.spt", "Split:ABCDEF.spt=2=0|", 12267},
      {"sub\\ABCDEF02.spt", "sub/ABCDEF02.spt", "Sp:ABCDEF.spt=02|", 7733}};

  RunResult r = cutpart({"-path", "sub", "ABCDEF01.spt"});

  expect_run(r, completed_split(12288, parts, "ABCDEF01.spt"));
  expect_parts(source, parts);
  // sub now holds a part with the same name as the source; reading the original back shows that
  // the two were not confused.
  EXPECT_TRUE(read_file("ABCDEF01.spt") == source) << "the source must stay as it was";
}

}  // namespace
}  // namespace cli
