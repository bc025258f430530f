/*
 * Exercises the replacement of an output file through real files in a directory of each test's
 * own. The order is open, start_writing, writes through data(), then finish, which puts the new
 * bytes at the output name. Leaving out finish stands for a run that stopped early. The tests look
 * at the directory afterwards: its names, contents, permission bits and links.
 */
#include "rebuilt_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"

namespace {

namespace fs = std::filesystem;

class RebuiltFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the path, so that tests running at the same time do not share a
    // directory.
    dir_ = fs::temp_directory_path() /
           ("rebuilt_file_test_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted earlier run may have left, which would otherwise show up in
    // names().
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void write(const std::string& name, const std::string& bytes) const {
    write_file_bytes(path(name), bytes);
  }
  std::string read(const std::string& name) const { return read_file_bytes(path(name)); }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      found.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so the names are sorted before they are compared with
    // a list.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Opens `name`, writes `bytes` and finishes when `finish` is set; true when every step did.
  bool rebuild(const std::string& name, const std::string& bytes, bool finish,
               platform::Links links = platform::Links::refuse) const {
    // Lives just for this call: by the time the caller looks at the directory, the object is
    // destroyed, also when finish was not called.
    RebuiltFile output;
    if (!output.open(path(name), links) || !output.start_writing()) {
      return false;
    }
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (output.data().write(bytes.data(), size) != size) {
      return false;
    }
    return !finish || output.finish();
  }

  fs::path dir_;
};

// The output name holds the old file, or nothing, until the rebuilt one is finished; no
// temporary file stays either way.
TEST_F(RebuiltFileTest, OutputNameChangesOnlyWhenTheRebuiltFileIsFinished) {
  struct Case {
    const char* what;
    bool exists_before;
    bool finish;
    std::vector<std::string> left;
    const char* content;
  };
  const Case cases[] = {
      {"new name, finished", false, true, {"OUT.TXT"}, "new data"},
      {"new name, stopped", false, false, {}, ""},
      {"existing file, finished", true, true, {"OUT.TXT"}, "new data"},
      {"existing file, stopped", true, false, {"OUT.TXT"}, "old"},
  };
  for (const Case& c : cases) {
    // Each case starts without the output file, whatever the case before it left.
    fs::remove(path("OUT.TXT"));
    if (c.exists_before) {
      write("OUT.TXT", "old");
    }
    EXPECT_TRUE(rebuild("OUT.TXT", "new data", c.finish)) << c.what;
    EXPECT_EQ(names(), c.left) << c.what;
    // A missing file is expected to read as empty here; the check of the names is what tells it
    // from an empty file.
    EXPECT_EQ(read("OUT.TXT"), c.content) << c.what;
  }
}

TEST_F(RebuiltFileTest, IdentityAtTheNameIsTheStandingFile) {
  RebuiltFile absent;
  platform::FileIdentity id;
  // Opening succeeds though nothing stands at the name; the missing file shows in identity_at_name
  // returning false.
  ASSERT_TRUE(absent.open(path("NEW.TXT"), platform::Links::refuse));
  EXPECT_FALSE(absent.identity_at_name(id));

  write("OLD.TXT", "old");
  RebuiltFile standing;
  ASSERT_TRUE(standing.open(path("OLD.TXT"), platform::Links::refuse));
  platform::FileIdentity old_id;
  ASSERT_TRUE(platform::identity_of_path(path("OLD.TXT"), old_id));
  ASSERT_TRUE(standing.identity_at_name(id));
  EXPECT_TRUE(id == old_id);
  // A standing regular file is replaced, never written in place.
  ASSERT_TRUE(standing.start_writing());
  // A different identity means the bytes go to another file, so the old one stays whole while
  // writing goes on.
  platform::FileIdentity data_id;
  ASSERT_TRUE(standing.data().identity(data_id));
  EXPECT_FALSE(data_id == old_id);
}

#if !defined(_WIN32)
TEST_F(RebuiltFileTest, TakesThePermissionBitsOfTheFileItReplaces) {
  write("OUT.TXT", "old");
  // 0751 has execute bits, which a newly created data file would not normally get, so a match must
  // come from the old file.
  ASSERT_EQ(::chmod(path("OUT.TXT").c_str(), 0751), 0);

  ASSERT_TRUE(rebuild("OUT.TXT", "new data", true));

  struct stat st;
  ASSERT_EQ(::stat(path("OUT.TXT").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
}

// A link refused is left as it is; a link followed stays a link, and the file it points to is
// the one replaced.
TEST_F(RebuiltFileTest, SymbolicLinkIsRefusedOrReplacedWhereItPoints) {
  write("TARGET.TXT", "old");
  // A relative target is resolved from the link's own directory, so this points to the TARGET.TXT
  // just written.
  fs::create_symlink("TARGET.TXT", path("LINK.TXT"));

  EXPECT_FALSE(rebuild("LINK.TXT", "new data", true, platform::Links::refuse));
  EXPECT_EQ(read("TARGET.TXT"), "old");

  EXPECT_TRUE(rebuild("LINK.TXT", "new data", true, platform::Links::follow));
  EXPECT_TRUE(fs::is_symlink(path("LINK.TXT")));
  EXPECT_EQ(read("TARGET.TXT"), "new data");
  EXPECT_EQ(names(), (std::vector<std::string>{"LINK.TXT", "TARGET.TXT"}));
}
#endif

}  // namespace
