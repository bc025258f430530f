#include "host/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string hex_digest_in_pieces(const std::string& bytes, size_t piece) {
  Sha256 sha;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    sha.add(bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  Digest digest{};
  EXPECT_TRUE(sha.finish(digest));
  return digest_to_hex(digest);
}

struct DigestCase {
  std::string bytes;
  const char* hex;
};

// The published SHA-256 test vectors, fed whole and in pieces that cut the 64-byte blocks at
// every kind of place.
TEST(Sha256, GivesThePublishedDigestsHoweverTheBytesAreFed) {
  const DigestCase cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const DigestCase& c : cases) {
    for (size_t piece :
         {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{32768}, c.bytes.size() + 1}) {
      if (piece == 1 && c.bytes.size() > 1000) {
        continue;  // a million calls prove nothing more than 63 does
      }
      EXPECT_EQ(hex_digest_in_pieces(c.bytes, piece), c.hex)
          << c.bytes.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
