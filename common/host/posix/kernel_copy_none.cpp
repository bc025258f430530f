// The in-kernel copy where the build has none (macOS, the BSDs, and Linux configured with
// PARTSET_KERNEL_COPY off): it moves nothing, and the caller's buffer moves every byte.
#include "host/posix/kernel_copy.h"

namespace platform {

KernelCopy copy_in_kernel(int from, int to, int64_t count) {
  (void)from;
  (void)to;
  (void)count;
  return KernelCopy();
}

}  // namespace platform
