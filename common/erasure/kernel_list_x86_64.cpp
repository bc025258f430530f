// The kernels of an x86-64 build: the processor is asked at run time which it can run. This is
// the one place that asks.
#include "erasure/region_kernel.h"
#include "erasure/region_kernels_by_host.h"

RegionKernelList available_region_kernels() {
  __builtin_cpu_init();
  RegionKernelList list;
  list.add(portable_region_kernel());
  if (__builtin_cpu_supports("ssse3")) {
    list.add(ssse3_region_kernel());
  }
  // True only where the system saves the wide registers too.
  if (__builtin_cpu_supports("avx2")) {
    list.add(avx2_region_kernel());
  }
  return list;
}
