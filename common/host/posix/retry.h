// System calls of the POSIX platform layer that a signal may interrupt (EINTR), done again until
// they finish: fcntl and lseek, which the layer and its in-kernel copy both call. Internal to
// the POSIX layer.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// fcntl with an int argument.
inline int fcntl_retried(int fd, int command, int argument) {
  int result;
  do {
    result = ::fcntl(fd, command, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

inline off_t lseek_retried(int fd, off_t offset, int whence) {
  off_t result;
  do {
    result = ::lseek(fd, offset, whence);
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace platform
