// The in-kernel copy on hosts without one between two files' positions (macOS, the BSDs): it moves
// nothing, and the caller's buffer moves every byte.
#include "kernel_copy.h"

namespace platform {

KernelCopy copy_in_kernel(int from, int to, int64_t count) {
  (void)from;
  (void)to;
  (void)count;
  return KernelCopy();
}

}  // namespace platform
