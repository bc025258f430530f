#include "part_01_count.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "file_bytes.h"

namespace {

const char kHeader[] = "Split:REPORT.TXT=0=0|data";

// Part 01 in a file of its own, and where its count field stands.
class Part01Count : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name of each test's own: ctest runs the tests of this fixture at the same time.
    path_ = ::testing::TempDir() + "part_01_count_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "01.spt";
    write_file_bytes(path_, kHeader);
    place_.part_path = path_;
    place_.offset = 17;
    platform::File part = platform::File::open_for_reading(path_);
    ASSERT_TRUE(part.is_open());
    place_.part_written = part.identity(place_.part_id);
    ASSERT_TRUE(place_.part_written);
  }
  void TearDown() override { std::remove(path_.c_str()); }

  std::string path_;
  PartCountPlace place_;
};

TEST_F(Part01Count, IsWrittenInPlaceOverTheZeros) {
  EXPECT_TRUE(write_count_field(place_, "3"));
  EXPECT_EQ(read_file_bytes(path_), "Split:REPORT.TXT=3=0|data");
}

// Another file put in part 01's place since: a link keeps the part itself, so that the new
// file cannot take its index.
TEST_F(Part01Count, IsNotWrittenIntoAnotherFileAtTheSamePath) {
  const std::string kept = path_ + ".kept";
  const std::string other = path_ + ".other";
  std::filesystem::create_hard_link(path_, kept);
  write_file_bytes(other, kHeader);
  std::filesystem::rename(other, path_);

  EXPECT_FALSE(write_count_field(place_, "3"));
  EXPECT_EQ(read_file_bytes(path_), kHeader);
  EXPECT_EQ(read_file_bytes(kept), kHeader);
  std::remove(kept.c_str());
}

TEST_F(Part01Count, IsNotWrittenIntoAPartThatStoppedBeforeItsCountField) {
  write_file_bytes(path_, "Split:REPORT.TXT=");  // the same file, emptied and cut short
  EXPECT_FALSE(write_count_field(place_, "0"));
  EXPECT_EQ(read_file_bytes(path_), "Split:REPORT.TXT=")
      << "a short part 01 must not be lengthened";
}

TEST_F(Part01Count, IsNotWrittenWhenThisRunWroteNoPart01) {
  place_.part_written = false;
  EXPECT_FALSE(write_count_field(place_, "3"));
  EXPECT_EQ(read_file_bytes(path_), kHeader);
}

}  // namespace
