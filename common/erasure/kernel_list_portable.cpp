// The kernels of a build for a processor without a vector kernel here (32-bit x86 and ARM,
// s390x, ppc64el, WebAssembly without SIMD128): the portable one.
#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

RegionKernelList available_region_kernels() {
  RegionKernelList list;
  list.add(portable_region_kernel());
  return list;
}
