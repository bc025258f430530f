// The copy between two open descriptors inside the kernel, where the host has one: the data of a
// part then never passes through the programs' own buffer. Internal to the POSIX platform layer
// (File::copy_to); one implementation per host, chosen by the build (PARTSET_KERNEL_COPY).
#pragma once

#include <cstdint>

namespace platform {

// What an in-kernel copy did: the bytes that reached the target, and the files a failure was
// found in. With neither marked it stopped at the end of the source, or where the host does not
// offer that copy for these files; the caller's buffer then moves the rest.
struct KernelCopy {
  int64_t moved = 0;
  bool source_failed = false;
  bool target_failed = false;
  bool failed() const { return source_failed || target_failed; }
};

// Moves up to `count` bytes from `from`'s position to `to`'s, and advances both positions by the
// bytes moved: never a byte taken from the source that did not reach the target.
KernelCopy copy_in_kernel(int from, int to, int64_t count);

}  // namespace platform
