// Files over 2 GiB and over 4 GiB, where a size or position kept in 32 bits would go wrong.
// Sources and hand-made parts are sparse files (a few marked bytes, the rest a hole), so they
// cost little to make; the parts the splitter writes and the files the joiner rebuilds are real
// data: these tests write about 6.5 GiB in all and need up to 7 GiB free at once. They are
// labelled "huge" and skipped, with the reason, where the disk has not that much room.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kGiB = int64_t{1} << 30;
// -filesize 32767, the largest part size: 32767 K.
constexpr int64_t kLargestPartSize = int64_t{32767} * 1024;
// Room kept free on top of what a test writes, for the rest of the machine.
constexpr int64_t kSpareRoom = kGiB;

// A file that is a hole except for a few marked bytes.
struct SparseImage {
  int64_t size = 0;
  std::vector<std::pair<int64_t, std::string>> marks;  // offset, bytes
};

// Marks of 16 bytes at the start, across each given offset and at the end; each mark holds
// bytes that tell it from the others.
SparseImage marked_image(int64_t size, const std::vector<int64_t>& across) {
  SparseImage image;
  image.size = size;
  uint32_t seed = 1;
  image.marks.push_back({0, pattern_bytes(16, seed++)});
  for (int64_t offset : across) {
    image.marks.push_back({offset - 8, pattern_bytes(16, seed++)});
  }
  image.marks.push_back({size - 16, pattern_bytes(16, seed++)});
  return image;
}

// Writes `header` and then bytes [from, to) of `image` to `path`, as a sparse file.
void write_sparse(const std::string& path, const std::string& header, const SparseImage& image,
                  int64_t from, int64_t to) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  const int64_t shift = static_cast<int64_t>(header.size()) - from;
  ASSERT_EQ(pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
  for (const auto& [offset, bytes] : image.marks) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int64_t at = offset + static_cast<int64_t>(i);
      if (at >= from && at < to) {
        ASSERT_EQ(pwrite(fd, &bytes[i], 1, static_cast<off_t>(at + shift)), 1);
      }
    }
  }
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(to + shift)), 0) << std::strerror(errno);
  ASSERT_EQ(close(fd), 0);
}

int64_t file_size(const std::string& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// Where two files first differ, chunk by chunk: -1 when they are identical, their shorter
// length when one is a start of the other.
int64_t first_difference(const std::string& a, const std::string& b) {
  constexpr size_t kChunk = size_t{8} << 20;
  std::vector<char> chunk_a(kChunk), chunk_b(kChunk);
  const int fd_a = open(a.c_str(), O_RDONLY);
  const int fd_b = open(b.c_str(), O_RDONLY);
  int64_t position = fd_a >= 0 && fd_b >= 0 ? 0 : -2;
  while (position >= 0) {
    const ssize_t got_a = read(fd_a, chunk_a.data(), kChunk);
    const ssize_t got_b = read(fd_b, chunk_b.data(), kChunk);
    if (got_a < 0 || got_b < 0) {
      position = -2;
      break;
    }
    const size_t common = static_cast<size_t>(std::min(got_a, got_b));
    if (std::memcmp(chunk_a.data(), chunk_b.data(), common) != 0) {
      size_t i = 0;
      while (chunk_a[i] == chunk_b[i]) {
        ++i;
      }
      position += static_cast<int64_t>(i);
      break;
    }
    position += static_cast<int64_t>(common);
    if (got_a != got_b) {
      break;
    }
    if (got_a == 0) {
      position = -1;
      break;
    }
  }
  if (fd_a >= 0) {
    close(fd_a);
  }
  if (fd_b >= 0) {
    close(fd_b);
  }
  return position;
}

// The set the splitter must write for a source of `size` bytes named `name_field`, worked out
// here from the header lengths: its part count and the size of each part file.
struct ExpectedSet {
  int count = 0;
  std::vector<int64_t> part_file_sizes;
  std::vector<int64_t> data_sizes;
};

// The length of part `number`'s continuation header: its number takes two digits up to 99, then
// as many as it has.
int64_t continuation_header_bytes(const std::string& name_field, int number) {
  return static_cast<int64_t>(3 + name_field.size() + 1 + part_number_field(number).size() + 1);
}

ExpectedSet expected_set(int64_t size, const std::string& name_field, int64_t part_size) {
  ExpectedSet set;
  int64_t held_by_later_parts = 0;
  for (int count = 1;; ++count) {
    const int64_t first_header =
        static_cast<int64_t>(6 + name_field.size() + 1 + std::to_string(count).size() + 3);
    if (count >= 2) {
      held_by_later_parts += part_size - continuation_header_bytes(name_field, count);
    }
    if ((part_size - first_header) + held_by_later_parts >= size) {
      set.count = count;
      int64_t left = size;
      for (int number = 1; number <= count; ++number) {
        const int64_t header =
            number == 1 ? first_header : continuation_header_bytes(name_field, number);
        const int64_t data = std::min(left, part_size - header);
        set.data_sizes.push_back(data);
        set.part_file_sizes.push_back(header + data);
        left -= data;
      }
      return set;
    }
  }
}

// A fresh directory, removed afterwards whatever the outcome: these files are too large to keep.
class HugeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_directory("partset-huge");
    ASSERT_FALSE(dir_.empty());
  }

  void TearDown() override {
    std::error_code error;
    fs::remove_all(dir_, error);
    EXPECT_FALSE(error) << "cannot remove " << dir_ << ": " << error.message();
  }

  // Why the disk cannot take `bytes` more and the spare room; empty when it can.
  std::string why_no_room_for(int64_t bytes) const {
    struct statvfs disk;
    if (statvfs(dir_.c_str(), &disk) != 0) {
      return "cannot measure the free room in " + dir_ + ": " + std::strerror(errno);
    }
    const int64_t available =
        static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
    if (available < bytes + kSpareRoom) {
      return "needs " + std::to_string((bytes + kSpareRoom) / kGiB) + " GiB free in " + dir_ +
             ", has " + std::to_string(available / kGiB) + " GiB";
    }
    return "";
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  void split_report_and_join_back(int64_t size, const std::vector<int64_t>& across, int count);

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

// About 3 GiB, marked at its start, across 2 GiB and at its end; not a multiple of a page.
constexpr int64_t kThreeGiBSource = 3 * kGiB + 1001;
// About 5 GiB, past what a set of 99 parts could hold: 161 parts at the largest part size.
constexpr int64_t kFiveGiBSource = 5 * kGiB + 1001;

// Splits a sparse source of `size` bytes, marked across each of `across`, at the largest part
// size into `count` parts, reports the set and joins it back, checking every line, every part's
// size and the rebuilt file byte for byte.
void HugeFile::split_report_and_join_back(int64_t size, const std::vector<int64_t>& across,
                                          int count) {
  const std::string no_room = why_no_room_for(2 * size);
  if (!no_room.empty()) {
    GTEST_SKIP() << no_room;
  }
  const SparseImage source = marked_image(size, across);
  ASSERT_NO_FATAL_FAILURE(write_sparse(path("HUGE.BIN"), "", source, 0, source.size));
  const ExpectedSet set = expected_set(source.size, "HUGE.BIN", kLargestPartSize);
  ASSERT_EQ(set.count, count) << "the layout worked out here";

  RunResult split = run(cutpart_program(), {"-filesize", "32767", "HUGE.BIN"}, dir_);

  std::string split_out = split_head(33553408);
  std::vector<std::string> expected_files = {"HUGE.BIN"};
  int64_t total_written = 0;
  int64_t data_total = 0;
  for (int number = 1; number <= set.count; ++number) {
    const std::string name = part_name("HUGE", number);
    split_out += writing(name);
    expected_files.push_back(name);
    total_written += set.part_file_sizes[static_cast<size_t>(number - 1)];
    data_total += set.data_sizes[static_cast<size_t>(number - 1)];
  }
  ASSERT_EQ(data_total, size) << "the layout worked out here";
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(split.status, 1);
  EXPECT_EQ(split.out, console(split_out));
  EXPECT_EQ(split.err, console(split_summary(total_written, count, "HUGE01.spt")));
  ASSERT_EQ(files(), expected_files);
  for (int number = 1; number <= set.count; ++number) {
    const std::string name = part_name("HUGE", number);
    EXPECT_EQ(file_size(path(name)), set.part_file_sizes[static_cast<size_t>(number - 1)]) << name;
  }

  RunResult info = run(sewpart_program(), {"-info", "HUGE01.spt"}, dir_);

  std::vector<InfoLine> info_lines;
  for (int number = 1; number <= set.count; ++number) {
    info_lines.push_back(
        {part_name("HUGE", number), set.data_sizes[static_cast<size_t>(number - 1)]});
  }
  const std::string info_out = info_report("HUGE.BIN", info_lines) + info_total(size, count);
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.out, console(info_out));
  EXPECT_EQ(info.err, "");

  fs::rename(path("HUGE.BIN"), path("original.bin"));

  RunResult join = run(sewpart_program(), {"HUGE01.spt"}, dir_);

  std::string join_out = kUsingBuffer;
  for (int number = 1; number <= set.count; ++number) {
    join_out += reading(part_name("HUGE", number), set.data_sizes[static_cast<size_t>(number - 1)]);
  }
  EXPECT_EQ(join.status, 0);
  EXPECT_EQ(join.out, console(join_out));
  EXPECT_EQ(join.err, console(join_summary(size, "HUGE.BIN")));
  EXPECT_EQ(file_size(path("HUGE.BIN")), size);
  EXPECT_EQ(first_difference(path("HUGE.BIN"), path("original.bin")), -1)
      << "the rebuilt file must be the source, byte for byte";
}

TEST_F(HugeFile, ThreeGiBSplitsAtTheLargestPartSizeAndJoinsBackIdentical) {
  split_report_and_join_back(kThreeGiBSource, {2 * kGiB}, 97);
}

// Past the 99 parts that sets once held: parts 100 to 161 have three-digit names and numbers.
TEST_F(HugeFile, FiveGiBSplitsIntoMoreThan99PartsAndJoinsBackIdentical) {
  split_report_and_join_back(kFiveGiBSource, {2 * kGiB, 4 * kGiB}, 161);
}

// 2 TiB needs 65539 parts even at the largest part size, twice what a set holds.
TEST_F(HugeFile, TwoTiBIsRefusedBeforeAnyPartIsWritten) {
  const int64_t size = 2048 * kGiB;
  const SparseImage source = marked_image(size, {2 * kGiB, 4 * kGiB});
  ASSERT_NO_FATAL_FAILURE(write_sparse(path("HUGE.BIN"), "", source, 0, source.size));

  RunResult r = run(cutpart_program(), {"-filesize", "32767", "HUGE.BIN"}, dir_);

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console(split_head(33553408)));
  // 32767 parts of 33553408 bytes, less "Split:HUGE.BIN=32767=0|" (23 bytes) and 32766
  // continuation headers of 15 to 18 bytes.
  EXPECT_EQ(r.err, console("Fatal error, HUGE.BIN would need 65539 parts, more than the 32767 a "
                           "set can hold, and it is larger than the largest set can hold "
                           "(1099443941219 bytes, at -filesize 32767); compress it or divide it "
                           "into smaller files first.\n"));
  EXPECT_EQ(files(), std::vector<std::string>{"HUGE.BIN"});
  EXPECT_EQ(file_size(path("HUGE.BIN")), size);
}

// Two hand-made parts of 2.5 GiB of data each, which would rebuild a file of 5 GiB: part 01 of
// a set of two or more parts is at most 32767 K, so the set is refused, naming part 01 by its
// size over 2 and 4 GiB, in the report and in the join, before anything is written.
TEST_F(HugeFile, TwoPartsOfTwoAndAHalfGiBAreRefusedByPart01sSize) {
  constexpr int64_t kHalf = 2 * kGiB + kGiB / 2;
  constexpr int64_t kSize = 2 * kHalf;
  const std::string no_room = why_no_room_for(kSize);
  if (!no_room.empty()) {
    GTEST_SKIP() << no_room;
  }
  const SparseImage source = marked_image(kSize, {2 * kGiB, kHalf, 4 * kGiB});
  ASSERT_NO_FATAL_FAILURE(write_sparse(path("BIG01.spt"), "Split:BIG.DAT=2=0|", source, 0, kHalf));
  ASSERT_NO_FATAL_FAILURE(write_sparse(path("BIG02.spt"), "Sp:BIG.DAT=02|", source, kHalf, kSize));
  const std::string refusal =
      "Fatal error, part BIG01.spt is 2684354578 bytes long, but part 01 of a set of 2 parts is a "
      "whole number of K, from 1024 to 33553408 bytes; copy that part again from the set.\n";

  for (const bool information : {true, false}) {
    SCOPED_TRACE(information ? "-info" : "joining");
    RunResult r = run(sewpart_program(), with_info(information, {"BIG01.spt"}), dir_);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, console(refusal));
    EXPECT_EQ(file_size(path("BIG.DAT")), -1) << "nothing may be created";
  }
}

}  // namespace
}  // namespace cli
