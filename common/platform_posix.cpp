// The platform layer on POSIX hosts. Paths keep the '\' of the programs' interface until they
// reach the system, where each '\' becomes '/'.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform.h"

namespace platform {

namespace {

std::string host_path(const std::string& path) {
  std::string host = path;
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

int fd_of(intptr_t handle) {
  return static_cast<int>(handle);
}

FileIdentity identity_from_stat(const struct stat& st) {
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// PARTSET_NO_KERNEL_COPY=1 turns the in-kernel copy off, so that every byte goes through the
// programs' own buffer (the tests run both ways). Read once.
bool kernel_copy_allowed() {
  static const bool allowed = [] {
    const char* value = std::getenv("PARTSET_NO_KERNEL_COPY");
    return value == nullptr || std::strcmp(value, "1") != 0;
  }();
  return allowed;
}

// One in-kernel copy step between the files' positions: bytes moved, 0 at the end of the
// source, -1 on a failure or where the kernel cannot copy between these two files.
int64_t kernel_copy_step(int from, int to, int64_t count) {
#if defined(__linux__)
  ssize_t moved;
  do {
    moved = ::copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(count), 0);
  } while (moved < 0 && errno == EINTR);
  return static_cast<int64_t>(moved);
#else
  (void)from;
  (void)to;
  (void)count;
  return -1;
#endif
}

}  // namespace

File::~File() {
  if (is_open()) {
    ::close(fd_of(handle_));
  }
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) {
      ::close(fd_of(handle_));
    }
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

File File::open_for_reading(const std::string& path) {
  int fd;
  do {
    fd = ::open(host_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return File();
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return File();
  }
  return File(fd);
}

File File::create_for_writing(const std::string& path) {
  int fd;
  do {
    fd = ::open(host_path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? File() : File(fd);
}

bool File::is_open() const {
  return handle_ >= 0;
}

int64_t File::read(char* buffer, int64_t count) {
  int64_t total = 0;
  while (total < count) {
    ssize_t got = ::read(fd_of(handle_), buffer + total, static_cast<size_t>(count - total));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return total > 0 ? total : -1;
    }
    if (got == 0) {
      break;
    }
    total += got;
  }
  return total;
}

int64_t File::write(const char* buffer, int64_t count) {
  int64_t total = 0;
  while (total < count) {
    ssize_t put = ::write(fd_of(handle_), buffer + total, static_cast<size_t>(count - total));
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (put == 0) {
      break;
    }
    total += put;
  }
  return total;
}

int64_t File::size() {
  struct stat st;
  if (::fstat(fd_of(handle_), &st) == 0 && S_ISREG(st.st_mode)) {
    return static_cast<int64_t>(st.st_size);
  }
  off_t end = ::lseek(fd_of(handle_), 0, SEEK_END);
  if (end < 0) {
    return -1;
  }
  return static_cast<int64_t>(end);
}

bool File::seek(int64_t offset) {
  return ::lseek(fd_of(handle_), static_cast<off_t>(offset), SEEK_SET) == offset;
}

void File::advise_sequential_read() {
#if defined(POSIX_FADV_SEQUENTIAL)
  ::posix_fadvise(fd_of(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

int64_t File::copy_to(File& target, int64_t count) {
  if (!kernel_copy_allowed()) {
    return 0;
  }
  // Steps of at most 1 GiB keep every request within what the kernel moves in one call.
  constexpr int64_t kLargestStep = int64_t{1} << 30;
  int64_t total = 0;
  while (total < count) {
    const int64_t step = std::min(count - total, kLargestStep);
    const int64_t moved = kernel_copy_step(fd_of(handle_), fd_of(target.handle_), step);
    if (moved <= 0) {
      break;
    }
    total += moved;
  }
  return total;
}

bool File::identity(FileIdentity& id) const {
  struct stat st;
  if (::fstat(fd_of(handle_), &st) != 0) {
    return false;
  }
  id = identity_from_stat(st);
  return true;
}

bool File::close() {
  int fd = fd_of(std::exchange(handle_, -1));
  return ::close(fd) == 0 || errno == EINTR;
}

bool identity_of_path(const std::string& path, FileIdentity& id) {
  struct stat st;
  if (::stat(host_path(path).c_str(), &st) != 0) {
    return false;
  }
  id = identity_from_stat(st);
  return true;
}

bool identity_of_standard_output(FileIdentity& id) {
  struct stat st;
  if (::fstat(STDOUT_FILENO, &st) != 0) {
    return false;
  }
  id = identity_from_stat(st);
  return true;
}

bool names_are_utf8() {
  return true;
}

}  // namespace platform
