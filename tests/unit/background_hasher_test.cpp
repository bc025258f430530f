#include "host/background_hasher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

std::string hex_of(Sha256& sha) {
  Digest digest{};
  EXPECT_TRUE(sha.finish(digest));
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// The bytes each digest must have received, in order, added directly.
struct Expected {
  Sha256 part;
  Sha256 whole;
};

}  // namespace

// A split's pattern: each part's header goes to the part's digest alone, then its data to the
// part's digest and the whole file's, so one digest is fed as the first and as the second of a
// piece. Many small pieces let the threads overtake each other if the order per digest slips.
TEST(BackgroundHasher, EachDigestTakesItsBytesInTheOrderGiven) {
  std::mt19937 random(20261218);
  BackgroundHasher hasher;
  Sha256 whole;
  Expected expected;
  for (int part = 0; part < 40; ++part) {
    Sha256 part_sha;
    Expected part_expected;
    const std::string header = "Sp:PART" + std::to_string(part) + "|";
    char* buffer = hasher.free_buffer();
    std::memcpy(buffer, header.data(), header.size());
    hasher.add(buffer, header.size(), &part_sha);
    part_expected.part.add(header.data(), header.size());
    for (int piece = 0; piece < 25; ++piece) {
      const size_t count = 1 + random() % 3000;
      const size_t skip = piece == 0 ? random() % 40 : 0;
      buffer = hasher.free_buffer();
      for (size_t i = 0; i < count; ++i) {
        buffer[i] = static_cast<char>(random());
      }
      part_expected.part.add(buffer, count);
      if (skip < count) {
        expected.whole.add(buffer + skip, count - skip);
      }
      hasher.add(buffer, count, &part_sha, &whole, skip);
    }
    hasher.wait();
    EXPECT_EQ(hex_of(part_sha), hex_of(part_expected.part)) << "part " << part;
  }
  hasher.wait();
  EXPECT_EQ(hex_of(whole), hex_of(expected.whole));
}

// A join's pattern with the roles the other way: the same digest as the second of one piece and
// the first of the next; and the read that failed, which gives its buffer back with no bytes.
TEST(BackgroundHasher, ADigestGivenInEitherPlaceAndEmptyPiecesKeepTheOrder) {
  std::mt19937 random(7);
  BackgroundHasher hasher;
  Sha256 a;
  Sha256 b;
  Expected expected;  // part = a, whole = b
  for (int piece = 0; piece < 2000; ++piece) {
    const size_t count = random() % 700;
    char* buffer = hasher.free_buffer();
    for (size_t i = 0; i < count; ++i) {
      buffer[i] = static_cast<char>(random());
    }
    if (piece % 2 == 0) {
      expected.part.add(buffer, count);
      expected.whole.add(buffer, count);
      hasher.add(buffer, count, &a, &b, 0);
    } else {
      expected.whole.add(buffer, count);
      if (count / 2 < count) {
        expected.part.add(buffer + count / 2, count - count / 2);
      }
      hasher.add(buffer, count, &b, &a, count / 2);
    }
  }
  hasher.wait();
  EXPECT_EQ(hex_of(a), hex_of(expected.part));
  EXPECT_EQ(hex_of(b), hex_of(expected.whole));
}
