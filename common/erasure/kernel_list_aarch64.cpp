// The kernels of a 64-bit ARM build: NEON is part of the architecture.
#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

RegionKernelList available_region_kernels() {
  RegionKernelList list;
  list.add(portable_region_kernel());
  list.add(neon_region_kernel());
  return list;
}
