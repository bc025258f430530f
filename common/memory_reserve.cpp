#include "memory_reserve.h"

#include <cstdlib>
#include <new>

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

bool reserve_memory_for_its_lack() {
  reserve = std::malloc(kReserveBytes);
  if (reserve == nullptr) {
    return false;
  }
  std::set_new_handler(give_reserve_back_and_fail);
  return true;
}
