#include "host/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct IdentityCase {
  const char* what;
  platform::FileIdentity a;
  platform::FileIdentity b;
  bool same_file;
};

// Index numbers are given out per device: only the pair names one file.
TEST(FileIdentity, IsTheDeviceAndTheIndexTogether) {
  const IdentityCase cases[] = {
      {"same device, same index", {1, 42}, {1, 42}, true},
      {"same index, other device", {1, 42}, {2, 42}, false},
      {"same device, other index", {1, 42}, {1, 43}, false},
      {"device and index swapped", {1, 42}, {42, 1}, false},
  };
  for (const IdentityCase& c : cases) {
    EXPECT_EQ(c.a == c.b, c.same_file) << c.what;
  }
}

// The joiner reads a rebuilt part whose name is gone through second handles on it: each reads
// the bytes from the start once it seeks there, and stays open when the first is closed.
TEST(FileDuplicate, ReadsAFileThatLostItsNameAfterTheFirstHandleCloses) {
  const std::string path = ::testing::TempDir() + "platform_duplicate_test.tmp";
  platform::remove_file(path);
  bool name_taken = false;
  platform::File writing = platform::File::create_new_for_writing(path, name_taken);
  ASSERT_TRUE(writing.is_open()) << path;
  ASSERT_EQ(writing.write("rebuilt part", 12), 12);
  ASSERT_TRUE(writing.close());
  platform::File first = platform::File::open_for_reading(path);
  ASSERT_TRUE(first.is_open());
  ASSERT_TRUE(platform::remove_file(path));
  char start[7] = {};
  ASSERT_EQ(first.read(start, 6), 6);

  platform::File second = first.duplicate();
  first.close();

  ASSERT_TRUE(second.is_open());
  char bytes[13] = {};
  ASSERT_TRUE(second.seek(0));
  EXPECT_EQ(second.read(bytes, 12), 12);
  EXPECT_EQ(std::string(bytes), "rebuilt part");
  EXPECT_FALSE(platform::File().duplicate().is_open());
}

}  // namespace
