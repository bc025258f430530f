#include "host/platform.h"

#include <gtest/gtest.h>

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

}  // namespace
