// The kernels of a WebAssembly build for engines with SIMD128 (the build decides: a module
// built for it does not load where the engine lacks it).
#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

RegionKernelList available_region_kernels() {
  RegionKernelList list;
  list.add(portable_region_kernel());
  list.add(simd128_region_kernel());
  return list;
}
