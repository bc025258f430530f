#include "run/memory_reserve.h"

#include <cstdlib>
#include <new>

#include "run/run_messages.h"

namespace {

// Room for the exception and for the message, with the run's own memory given back meanwhile.
constexpr size_t kReserveBytes = 64 * 1024;

void* reserve = nullptr;

// The new-handler: called by an allocation that found no memory.
void give_reserve_back_and_fail() {
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

}  // namespace

int run_reporting_lack_of_memory(int (*program)(int argc, char** argv), int argc, char** argv,
                                 int failed_status) {
  reserve = std::malloc(kReserveBytes);
  if (reserve == nullptr) {
    print_out_of_memory();
    return failed_status;
  }
  std::set_new_handler(give_reserve_back_and_fail);
  try {
    return program(argc, argv);
  } catch (const std::bad_alloc&) {
    print_out_of_memory();
    return failed_status;
  }
}
