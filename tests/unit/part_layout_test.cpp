#include "part_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "format/part_header.h"

namespace {

// What the splitter's loop writes: part 01 carries part_size minus its header, every later
// part part_size minus its continuation header (one byte longer from part 100 on, another from
// part 1000 on...), the last one the rest.
int64_t parts_the_data_fills(int64_t source_size, int64_t part_size, size_t name_length,
                             int64_t announced) {
  int64_t left = source_size;
  int64_t parts = 0;
  while (left > 0) {
    ++parts;
    const int64_t header =
        parts == 1 ? static_cast<int64_t>(
                         first_part_header_length(name_length, static_cast<int>(announced)))
                   : static_cast<int64_t>(continuation_header_length(name_length, parts));
    left -= part_size - header;
  }
  return parts;
}

struct LayoutCase {
  int64_t source_size;
  int64_t part_size;
  size_t name_length;
  int64_t parts;
};

TEST(PartsNeeded, CountsThePartsTheDataFills) {
  const LayoutCase cases[] = {
      {3000000, 1454080, 10, 3},  // REPORT.TXT at 1420 K
      {30000, 12288, 10, 3},      // LETTER.DOC
      {12289, 12288, 10, 2},
      {24538, 12288, 10, 2},  // ends exactly at the end of part 02
      {24539, 12288, 10, 3},  // one byte more needs a third part
      {24540, 12288, 10, 3},
      {24542, 12288, 10, 3},  // the largest remainders of the slice all need a third part
      {20000, 12288, 6, 2},   // ARCHIVES
      {12271 * 99 - 5, 12288, 10, 99},
      {12271 * 99 - 4, 12288, 10, 100},
      // At 1 K, LETTER.DOC: 99 parts hold 99688 bytes, 100 parts (part 100's header is a byte
      // longer) 100693, 32767 parts 32909157.
      {99688, 1024, 10, 99},
      {99689, 1024, 10, 100},
      {100693, 1024, 10, 100},
      {100694, 1024, 10, 101},
      {32909157, 1024, 10, 32767},
      {32909158, 1024, 10, 32768},
      {3LL * 1024 * 1024 * 1024, 33553408, 10, 97},
      {4608LL * 1024 * 1024, 33553408, 10, 145},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(parts_needed(c.source_size, c.part_size, c.name_length), c.parts)
        << c.source_size << " bytes in parts of " << c.part_size;
  }
}

TEST(PartsNeeded, AnnouncesExactlyThePartsWrittenAroundEverySliceBoundary) {
  const int64_t part_size = 1024;
  for (size_t name_length : {0u, 6u, 10u, 40u}) {
    const int64_t slice =
        part_size - static_cast<int64_t>(continuation_header_length(name_length, 2));
    for (int64_t parts : {1, 2, 3, 9, 10, 11, 12, 98, 99, 100, 101, 998, 999, 1000, 1001}) {
      // From part 100 on the slice is a byte shorter, from part 1000 on two.
      const int64_t shortfall =
          std::max<int64_t>(0, parts - 99) + std::max<int64_t>(0, parts - 999);
      for (int64_t delta = -16; delta <= 16; ++delta) {
        const int64_t size = parts * slice - shortfall + delta;
        if (size <= part_size) {
          continue;
        }
        const int64_t count = parts_needed(size, part_size, name_length);
        EXPECT_EQ(parts_the_data_fills(size, part_size, name_length, count), count)
            << size << " bytes, name of " << name_length;
      }
    }
  }
}

}  // namespace

namespace {

struct PlanCase {
  int64_t source_size;
  int64_t part_size;
  std::string name_field;
  PartSetRefusal refusal;
  int64_t part_count;
};

TEST(PlanPartSet, RefusesSetsTheJoinerCouldNotReadBack) {
  const std::string long_name(289, 'n');  // a first header of 300 bytes with a one-digit count
  const PlanCase cases[] = {
      {30000, 12288, "LETTER.DOC", PartSetRefusal::none, 3},
      {30000, 12288, "A=B.DOC", PartSetRefusal::name_not_storable, 0},
      {30000, 12288, "A|B.DOC", PartSetRefusal::name_not_storable, 0},
      {30000, 0, "LETTER.DOC", PartSetRefusal::no_room_for_data, 0},
      {30000, -1024, "LETTER.DOC", PartSetRefusal::no_room_for_data, 0},
      // The longest first header, of a set of 32767 parts, is 25 bytes.
      {30000, 25, "LETTER.DOC", PartSetRefusal::no_room_for_data, 0},
      {30, 26, "LETTER.DOC", PartSetRefusal::none, 4},
      {12271 * 99 - 4, 12288, "LETTER.DOC", PartSetRefusal::none, 100},
      {32909157, 1024, "LETTER.DOC", PartSetRefusal::none, 32767},
      {32909158, 1024, "LETTER.DOC", PartSetRefusal::too_many_parts, 32768},
      {1400, 1024, long_name, PartSetRefusal::none, 2},
      {1400, 1024, long_name + "n", PartSetRefusal::header_too_long, 2},
      {20000, 1024, long_name, PartSetRefusal::header_too_long, 28},  // two-digit count: 301
  };
  for (const PlanCase& c : cases) {
    const PartSetPlan plan = plan_part_set(c.source_size, c.part_size, c.name_field);
    EXPECT_EQ(plan.refusal, c.refusal) << c.source_size << " in " << c.part_size << " bytes, name "
                                       << c.name_field.size() << " bytes";
    if (c.refusal == PartSetRefusal::none || c.part_count != 0) {
      EXPECT_EQ(plan.part_count, c.part_count) << c.source_size << " in " << c.part_size;
    }
  }
}

}  // namespace

namespace {

// The advice for a source that needs more than 32767 parts: the -filesize it names must fit the
// source in one set, and the value below it must not.
struct AdviceCase {
  const char* what;
  int64_t source_size;
  std::string name_field;
  int32_t smallest_file_size;  // 0: no -filesize fits
};

TEST(SmallestFileSizeThatFits, IsTheLowestValueWhosePartsHoldTheSource) {
  const int64_t largest_set =
      largest_source_in_one_set(int64_t{kLargestFileSizeK} * 1024, "backup.tar");
  const AdviceCase cases[] = {
      {"200 MiB", 200LL * 1024 * 1024, "backup.tar", 7},
      {"just over 32767 default parts", 401996646, "LETTER.DOC", 13},
      {"a small file", 30000, "LETTER.DOC", 1},
      {"3 GiB", 3LL * 1024 * 1024 * 1024, "backup.tar", 97},
      {"5 GiB", 5LL * 1024 * 1024 * 1024, "backup.tar", 161},
      {"100 GiB", 100LL * 1024 * 1024 * 1024, "backup.tar", 3201},
      {"the largest set", largest_set, "backup.tar", kLargestFileSizeK},
      {"one byte more than the largest set", largest_set + 1, "backup.tar", 0},
      {"2 TiB", 2048LL * 1024 * 1024 * 1024, "backup.tar", 0},
      {"a name that cannot be stored", 30000, "A=B.DOC", 0},
  };
  for (const AdviceCase& c : cases) {
    const int32_t advised = smallest_file_size_that_fits(c.source_size, c.name_field);
    EXPECT_EQ(advised, c.smallest_file_size) << c.what;
    if (advised > 0) {
      EXPECT_EQ(plan_part_set(c.source_size, int64_t{advised} * 1024, c.name_field).refusal,
                PartSetRefusal::none)
          << c.what << ": the advised value must fit";
    }
    if (advised > 1) {
      EXPECT_NE(plan_part_set(c.source_size, int64_t{advised - 1} * 1024, c.name_field).refusal,
                PartSetRefusal::none)
          << c.what << ": the value below the advised one must not fit";
    }
  }
}

struct LargestSetCase {
  int64_t part_size;
  std::string name_field;
  int64_t largest;
};

TEST(LargestSourceInOneSet, Is32767PartsLessTheirHeaders) {
  const std::string long_name(289, 'n');  // a first header of 300 bytes with a one-digit count
  const LargestSetCase cases[] = {
      // 32767 parts of 33553408 bytes, less "Split:backup.tar=32767=0|" (25) and the
      // continuation headers: 98 of "Sp:backup.tar=NN|" (17), 900 of three digits (18), 9000 of
      // four (19) and 22768 of five (20).
      {33553408, "backup.tar",
       32767LL * 33553408 - 25 - 98 * 17 - 900 * 18 - 9000 * 19 - 22768 * 20},
      {12288, "LETTER.DOC", 32767LL * 12288 - 25 - 98 * 17 - 900 * 18 - 9000 * 19 - 22768 * 20},
      {1024, "", 32767LL * 1024 - 15 - 98 * 7 - 900 * 8 - 9000 * 9 - 22768 * 10},
      // A two-digit count would make the first header 301 bytes: at most 9 parts.
      {1024, long_name, 9 * 1024 - 300 - 8 * (289 + 7)},
      {25, "LETTER.DOC", 0},  // no room for data
      {30000, "A|B.DOC", 0},
  };
  for (const LargestSetCase& c : cases) {
    EXPECT_EQ(largest_source_in_one_set(c.part_size, c.name_field), c.largest)
        << c.part_size << "-byte parts, name of " << c.name_field.size() << " bytes";
  }
}

}  // namespace
