// The in-kernel copy on Linux: splice through a pipe of its own on the local file systems where
// that is faster, copy_file_range elsewhere and for what splice leaves. The figures behind each
// choice are in bench/copy_ways.md.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/posix/kernel_copy.h"
#include "host/posix/retry.h"

namespace platform {

namespace {

// The two system calls that move data between descriptors inside the kernel.
enum class KernelMove { copy_range, splice };

// One in-kernel step between the descriptors' positions (a pipe's, for splice): bytes moved, 0 at
// the end of the source, -1 (with errno) on a failure or where the kernel cannot move data
// between these two files in that way.
int64_t kernel_copy_step(KernelMove how, int from, int to, int64_t count) {
  const size_t length = static_cast<size_t>(count);
  ssize_t moved;
  do {
    moved = how == KernelMove::splice ? ::splice(from, nullptr, to, nullptr, length, SPLICE_F_MOVE)
                                      : ::copy_file_range(from, nullptr, to, nullptr, length, 0);
  } while (moved < 0 && errno == EINTR);
  return static_cast<int64_t>(moved);
}

// Which side of an in-kernel copy a failure belongs to.
enum class CopyFailure { not_offered, source, target };

// Which file an I/O error (EIO) of one step belongs to, where the step itself tells: a splice
// from a file into our pipe only reads that file, one from our pipe into a file only writes it.
// copy_file_range does both, and the kernel does not say which side failed.
enum class IoErrorOf { source, target, either };

// True when the source still reads at its position: one byte is read there, without moving.
bool reads_at_position(int fd) {
  const off_t position = lseek_retried(fd, 0, SEEK_CUR);
  char byte;
  return position >= 0 && ::pread(fd, &byte, 1, position) >= 0;
}

// The file an I/O error belongs to: the one the step reads or writes, where it does only one;
// for a step that does both, the source when it no longer reads at its position, else the
// target (a passing read error there cannot be told from a write error).
CopyFailure side_of_io_error(IoErrorOf side, int from) {
  switch (side) {
    case IoErrorOf::source:
      return CopyFailure::source;
    case IoErrorOf::target:
      return CopyFailure::target;
    case IoErrorOf::either:
      break;
  }
  return reads_at_position(from) ? CopyFailure::target : CopyFailure::source;
}

// Sorts out an error of the in-kernel copy: a copy the host does not offer for these files
// (another file system, a pipe, an appending output, an old kernel), which the buffer then
// does; a disk that is full or a file over its limit, which is the target's; or an I/O error,
// which is the file's that the step read or wrote.
CopyFailure classify_copy_error(int error, IoErrorOf side, int from) {
  switch (error) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return CopyFailure::target;
    case EIO:
      return side_of_io_error(side, from);
    default:
      return CopyFailure::not_offered;
  }
}

void note_copy_error(KernelCopy& copy, int error, IoErrorOf side, int from) {
  switch (classify_copy_error(error, side, from)) {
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
      note_copy_error(copy, errno, IoErrorOf::either, from);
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
// the host must back first: a run then costs several times more (bench/copy_ways.md).
constexpr int kSplicePipeBytes = 256 << 10;

// What copy_file_range moves per write where it copies through the kernel's own pipe: 16 pages.
// A copy no larger is one write either way, and a pipe of our own only adds its set-up; a pipe
// of the same size moves data at the same cost (measured: bench/copy_ways.md), and one four times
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
// and the same on tmpfs (bench/copy_ways.md). Elsewhere copy_file_range stays: on network and
// FUSE file systems it may be done by the server, without the data crossing the network, and on
// others it has not been measured.
bool splice_pays_on(int fd) {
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
}

// A pipe of kSplicePipeBytes, closed when it goes; not usable when the host gives none of at
// least four times copy_range_write_bytes() (on a host with 64 KiB pages none is).
class SplicePipe {
 public:
  SplicePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      return;
    }
    read_end_ = ends[0];
    write_end_ = ends[1];
    capacity_ = fcntl_retried(write_end_, F_SETPIPE_SZ, kSplicePipeBytes);
  }
  ~SplicePipe() {
    if (read_end_ >= 0) {
      ::close(read_end_);
      ::close(write_end_);
    }
  }
  SplicePipe(const SplicePipe&) = delete;
  SplicePipe& operator=(const SplicePipe&) = delete;

  bool is_usable() const { return capacity_ >= 4 * copy_range_write_bytes(); }
  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }
  int64_t capacity() const { return capacity_; }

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
      note_copy_error(copy, errno, IoErrorOf::target, from);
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
      note_copy_error(copy, errno, IoErrorOf::source, from);
    }
    if (taken <= 0) {
      break;
    }
    const int64_t delivered = empty_pipe(pipe, to, taken, copy, from);
    copy.moved += delivered;
    if (delivered < taken) {
      if (lseek_retried(from, -static_cast<off_t>(taken - delivered), SEEK_CUR) < 0) {
        copy.source_failed = true;
      }
      break;
    }
  }
  return copy;
}

}  // namespace

// splice where it pays, for copies larger than one write of copy_file_range; copy_file_range for
// the rest of the data, everywhere else, and where no pipe of our own was given.
KernelCopy copy_in_kernel(int from, int to, int64_t count) {
  KernelCopy copy;
  if (count > copy_range_write_bytes() && splice_pays_on(from) && splice_pays_on(to)) {
    copy = splice_copy(from, to, count);
  }
  if (!copy.failed() && copy.moved < count) {
    const KernelCopy rest = copy_range(from, to, count - copy.moved);
    copy = KernelCopy{copy.moved + rest.moved, rest.source_failed, rest.target_failed};
  }
  return copy;
}

}  // namespace platform
