// What a File does alike on every host: it moves, and it closes its handle when it ends. Each
// host opens, reads, writes and closes in its own platform.cpp, and closes a handle that no
// close() took in its close_handle().
#include <utility>

#include "host/platform.h"

namespace platform {

File::~File() {
  if (is_open()) {
    close_handle(handle_);
  }
}

File::File(File&& other) noexcept {
  take_from(other);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) {
      close_handle(handle_);
    }
    take_from(other);
  }
  return *this;
}

void File::take_from(File& other) {
  handle_ = std::exchange(other.handle_, -1);
  failed_ = std::exchange(other.failed_, false);
}

}  // namespace platform
