// The platform layer on POSIX hosts. Paths keep the '\' of the programs' interface until they
// reach the system, where each '\' becomes '/'.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform.h"

// Sizes and positions are 64-bit: on a 32-bit host only a build with _FILE_OFFSET_BITS=64 (set
// in the top CMakeLists.txt) opens, seeks and measures files over 2 GiB.
static_assert(sizeof(off_t) >= 8, "off_t must be 64-bit: build with _FILE_OFFSET_BITS=64");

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

// The two system calls that move data between descriptors inside the kernel.
enum class KernelMove { copy_range, splice };

// One in-kernel step between the descriptors' positions (a pipe's, for splice): bytes moved, 0 at
// the end of the source, -1 (with errno) on a failure or where the kernel cannot move data
// between these two files in that way.
int64_t kernel_copy_step(KernelMove how, int from, int to, int64_t count) {
#if defined(__linux__)
  const size_t length = static_cast<size_t>(count);
  ssize_t moved;
  do {
    moved = how == KernelMove::splice ? ::splice(from, nullptr, to, nullptr, length, SPLICE_F_MOVE)
                                      : ::copy_file_range(from, nullptr, to, nullptr, length, 0);
  } while (moved < 0 && errno == EINTR);
  return static_cast<int64_t>(moved);
#else
  (void)how;
  (void)from;
  (void)to;
  (void)count;
  errno = ENOSYS;
  return -1;
#endif
}

// Which side of an in-kernel copy a failure belongs to.
enum class CopyFailure { not_offered, source, target };

// True when the source still reads at its position: one byte is read there, without moving.
bool reads_at_position(int fd) {
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  char byte;
  return position >= 0 && ::pread(fd, &byte, 1, position) >= 0;
}

// Sorts out an error of the in-kernel copy: a copy the host does not offer for these files
// (another file system, a pipe, an appending output, an old kernel), which the buffer then
// does; a disk that is full or a file over its limit, which is the target's; or an I/O error,
// which is the source's when the source no longer reads at its position, else the target's.
CopyFailure classify_copy_error(int error, int from) {
  switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return CopyFailure::target;
    case EIO:
      return reads_at_position(from) ? CopyFailure::target : CopyFailure::source;
    default:
      return CopyFailure::not_offered;
  }
}

// What an in-kernel copy did: the bytes that reached the target, and the files a failure was
// found in. With neither marked it stopped at the end of the source, or where the host does not
// offer that copy for these files.
struct KernelCopy {
  int64_t moved = 0;
  bool source_failed = false;
  bool target_failed = false;
  bool failed() const { return source_failed || target_failed; }
};

void note_copy_error(KernelCopy& copy, int error, int from) {
  switch (classify_copy_error(error, from)) {
    case CopyFailure::not_offered:
      break;
    case CopyFailure::source:
      copy.source_failed = true;
      break;
    case CopyFailure::target:
      copy.target_failed = true;
      break;
  }
}

// copy_file_range between the files' positions, in steps of at most 1 GiB, which keeps every
// request within what the kernel moves in one call.
KernelCopy copy_range(int from, int to, int64_t count) {
  constexpr int64_t kLargestStep = int64_t{1} << 30;
  KernelCopy copy;
  while (copy.moved < count) {
    const int64_t moved = kernel_copy_step(KernelMove::copy_range, from, to,
                                           std::min(count - copy.moved, kLargestStep));
    if (moved < 0) {
      note_copy_error(copy, errno, from);
    }
    if (moved <= 0) {
      break;
    }
    copy.moved += moved;
  }
  return copy;
}

// The pipe that splice_copy moves data through: each write into the target is then up to 256 KiB,
// where copy_file_range writes 64 KiB at a time. A larger pipe writes faster still while memory
// is at hand, but its writes fill larger page-cache folios, and on a virtual machine whose host
// backs memory only at its first touch (or takes freed memory back) those often come from memory
// the host must back first: a run then costs several times more (bench/results.md).
constexpr int kSplicePipeBytes = 256 << 10;

// What copy_file_range moves per write where it copies through the kernel's own pipe: 16 pages.
// A copy no larger is one write either way, and a pipe of our own only adds its set-up; a pipe
// of the same size moves data at the same cost (measured: bench/results.md), and one four times
// as large is the smallest worth it.
int64_t copy_range_write_bytes() {
  static const int64_t bytes = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return int64_t{16} * (page > 0 ? page : 4096);
  }();
  return bytes;
}

// True when `fd` is a regular file on a file system where splice_copy is the faster copy.
// A part's data start right after its header, a few bytes into the part, so no copy to or from
// a part starts on a block boundary and none can be a clone: on these local file systems
// copy_file_range then copies through the kernel's own pipe of 16 pages, one write of at most
// 64 KiB at a time, and the file system pays its per-write and per-folio bookkeeping on every
// one. Through a pipe of kSplicePipeBytes it pays it four times less often: measured, the join's
// kernel copy costs about 0.9x the CPU of copy_file_range on ext4, 0.8x on xfs, 0.95x on btrfs
// and the same on tmpfs (bench/results.md). Elsewhere copy_file_range stays: on network and
// FUSE file systems it may be done by the server, without the data crossing the network, and on
// others it has not been measured.
bool splice_pays_on(int fd) {
#if defined(__linux__)
  struct stat st;
  struct statfs fs;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fstatfs(fd, &fs) != 0) {
    return false;
  }
  switch (static_cast<uint32_t>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}

// A pipe of kSplicePipeBytes, closed when it goes; not usable when the host gives none of at
// least four times copy_range_write_bytes() (on a host with 64 KiB pages none is).
class SplicePipe {
 public:
  SplicePipe() {
#if defined(__linux__)
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      return;
    }
    read_end_ = ends[0];
    write_end_ = ends[1];
    capacity_ = ::fcntl(write_end_, F_SETPIPE_SZ, kSplicePipeBytes);
#endif
  }
  ~SplicePipe() {
    if (read_end_ >= 0) {
      ::close(read_end_);
      ::close(write_end_);
    }
  }
  SplicePipe(const SplicePipe&) = delete;
  SplicePipe& operator=(const SplicePipe&) = delete;

  bool is_usable() const {
    return capacity_ >= 4 * copy_range_write_bytes();
  }
  int read_end() const {
    return read_end_;
  }
  int write_end() const {
    return write_end_;
  }
  int64_t capacity() const {
    return capacity_;
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
  int64_t capacity_ = -1;
};

// Moves the `count` bytes held in the pipe to `to`; bytes moved, fewer when a splice failed.
int64_t empty_pipe(const SplicePipe& pipe, int to, int64_t count, KernelCopy& copy, int from) {
  int64_t moved = 0;
  while (moved < count) {
    const int64_t step = kernel_copy_step(KernelMove::splice, pipe.read_end(), to, count - moved);
    if (step < 0) {
      note_copy_error(copy, errno, from);
    }
    if (step <= 0) {
      break;
    }
    moved += step;
  }
  return moved;
}

// Moves up to `count` bytes from `from`'s position to `to`'s through a pipe of its own, and
// advances both positions by the bytes moved. Bytes taken from the source that did not reach
// the target are given back: the source's position moves back over them, so that the caller's
// buffer reads them again; when it cannot, the source is marked failed, never read from the
// wrong place.
KernelCopy splice_copy(int from, int to, int64_t count) {
  KernelCopy copy;
  const SplicePipe pipe;
  if (!pipe.is_usable()) {
    return copy;
  }
  while (copy.moved < count) {
    const int64_t taken = kernel_copy_step(KernelMove::splice, from, pipe.write_end(),
                                           std::min(count - copy.moved, pipe.capacity()));
    if (taken < 0) {
      note_copy_error(copy, errno, from);
    }
    if (taken <= 0) {
      break;
    }
    const int64_t delivered = empty_pipe(pipe, to, taken, copy, from);
    copy.moved += delivered;
    if (delivered < taken) {
      if (::lseek(from, -static_cast<off_t>(taken - delivered), SEEK_CUR) < 0) {
        copy.source_failed = true;
      }
      break;
    }
  }
  return copy;
}

// A descriptor opened without waiting, and the identity of the file it reaches; fd -1 when the
// open failed or the kind of file was refused.
struct OpenedFile {
  int fd = -1;
  FileIdentity identity;
};

// Opens `path` with `flags`, never waiting on a FIFO (O_NONBLOCK: a FIFO without a writer opens
// at once for reading, one without a reader fails with ENXIO for writing), and keeps it when
// `accepted` takes its kind. The descriptor is made blocking again before it is returned.
OpenedFile open_without_waiting(const std::string& path, int flags, bool (*accepted)(mode_t)) {
  int fd;
  do {
    fd = ::open(host_path(path).c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return OpenedFile();
  }
  struct stat st;
  const int status_flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || !accepted(st.st_mode) || status_flags < 0 ||
      ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return OpenedFile();
  }
  return OpenedFile{fd, identity_from_stat(st)};
}

// A source or a part to be read: a regular file, or a block device.
bool is_input_kind(mode_t mode) {
  return S_ISREG(mode) || S_ISBLK(mode);
}

// The joiner's output: any file it can write to, a pipe or a device included.
bool is_output_kind(mode_t) {
  return true;
}

// A part file: not a FIFO or a socket, whose data would not stay.
bool is_part_kind(mode_t mode) {
  return !S_ISFIFO(mode) && !S_ISSOCK(mode);
}

// Opens the null device on the closed descriptor `fd`, the lowest free number while the lower
// ones are open. True when `fd` is open afterwards.
bool fill_descriptor(int fd) {
  int opened;
  do {
    opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  } while (opened < 0 && errno == EINTR);
  if (opened >= 0 && opened != fd) {
    ::close(opened);  // `fd` was open after all, or a lower one could not be filled
  }
  return opened >= fd;
}

// Waits until `fd`, which refused a write for now (it was left non-blocking by another
// program), takes one again. False when waiting fails.
bool wait_until_writable(int fd) {
  pollfd wanted{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&wanted, 1, -1);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

File::~File() {
  if (is_open()) {
    ::close(fd_of(handle_));
  }
}

File::File(File&& other) noexcept {
  take_from(other);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) {
      ::close(fd_of(handle_));
    }
    take_from(other);
  }
  return *this;
}

void File::take_from(File& other) {
  handle_ = std::exchange(other.handle_, -1);
  failed_ = std::exchange(other.failed_, false);
  identity_known_ = std::exchange(other.identity_known_, false);
  identity_ = other.identity_;
}

File File::open_for_reading(const std::string& path) {
  const OpenedFile opened = open_without_waiting(path, O_RDONLY, is_input_kind);
  return File(opened.fd, opened.identity);
}

File File::create_for_writing(const std::string& path) {
  const OpenedFile opened =
      open_without_waiting(path, O_WRONLY | O_CREAT | O_TRUNC, is_output_kind);
  return File(opened.fd, opened.identity);
}

File File::create_for_writing_not_through_a_link(const std::string& path) {
  const OpenedFile opened =
      open_without_waiting(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, is_output_kind);
  return File(opened.fd, opened.identity);
}

File File::create_part_for_writing(const std::string& path) {
  // O_TRUNC leaves a FIFO as it is, so a refused one is untouched.
  const OpenedFile opened = open_without_waiting(path, O_WRONLY | O_CREAT | O_TRUNC, is_part_kind);
  return File(opened.fd, opened.identity);
}

bool File::is_open() const {
  return handle_ >= 0;
}

int64_t File::read(char* buffer, int64_t count) {
  if (failed_) {
    return -1;
  }
  int64_t total = 0;
  while (total < count) {
    ssize_t got = ::read(fd_of(handle_), buffer + total, static_cast<size_t>(count - total));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      failed_ = true;
      return -1;
    }
    if (got == 0) {
      break;
    }
    total += got;
  }
  return total;
}

int64_t File::write(const char* buffer, int64_t count) {
  if (failed_) {
    return 0;
  }
  int64_t total = 0;
  while (total < count) {
    ssize_t put = ::write(fd_of(handle_), buffer + total, static_cast<size_t>(count - total));
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      failed_ = true;
      break;
    }
    if (put == 0) {
      failed_ = true;
      break;
    }
    total += put;
  }
  return total;
}

int64_t File::size() {
  const int fd = fd_of(handle_);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    return -1;
  }
  if (S_ISREG(st.st_mode)) {
    return static_cast<int64_t>(st.st_size);
  }
  // A device tells its size only as the position of its end: go there, and back.
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) {
    return -1;
  }
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0 || ::lseek(fd, position, SEEK_SET) != position) {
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
  if (!kernel_copy_allowed() || failed_ || target.failed_) {
    return 0;
  }
  const int from = fd_of(handle_);
  const int to = fd_of(target.handle_);
  KernelCopy copy;
  if (count > copy_range_write_bytes() && splice_pays_on(from) && splice_pays_on(to)) {
    copy = splice_copy(from, to, count);
  }
  if (!copy.failed() && copy.moved < count) {
    const KernelCopy rest = copy_range(from, to, count - copy.moved);
    copy = KernelCopy{copy.moved + rest.moved, rest.source_failed, rest.target_failed};
  }
  failed_ = failed_ || copy.source_failed;
  target.failed_ = target.failed_ || copy.target_failed;
  return copy.moved;
}

bool File::identity(FileIdentity& id) const {
  if (identity_known_) {
    id = identity_;
    return true;
  }
  struct stat st;
  if (::fstat(fd_of(handle_), &st) != 0) {
    return false;
  }
  id = identity_from_stat(st);
  return true;
}

bool File::close() {
  const int fd = fd_of(std::exchange(handle_, -1));
  const bool failed_before = std::exchange(failed_, false);
  identity_known_ = false;
  // On Linux a close interrupted by a signal has released the descriptor all the same.
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  return closed && !failed_before;
}

bool prepare_process() {
  bool filled = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      filled = fill_descriptor(fd) && filled;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  return filled;
}

bool write_console(ConsoleStream stream, const std::string& text) {
  const int fd = stream == ConsoleStream::output ? STDOUT_FILENO : STDERR_FILENO;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_writable(fd)) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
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

bool is_symbolic_link(const std::string& path) {
  struct stat st;
  return ::lstat(host_path(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(host_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool names_follow_windows_rules() {
  return false;
}

bool names_are_utf8() {
  return true;
}

}  // namespace platform
