// The kernels of a build for a processor without a vector kernel here (32-bit x86 and ARM,
// s390x, ppc64el, WebAssembly without SIMD128): the portable one.
#include "region_kernel.h"
#include "region_kernels_by_host.h"

RegionKernelList available_region_kernels() {
  RegionKernelList list;
  list.add(portable_region_kernel());
  return list;
}
