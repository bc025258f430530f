// The platform layer on POSIX hosts. Paths keep the '\' of the programs' interface until they
// reach the system, where each '\' becomes '/'.
#include "host/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "host/posix/kernel_copy.h"
#include "host/posix/retry.h"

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

// Why the last creation of a new file or the last rename failed.
NameRefusal last_refusal = NameRefusal::other;

NameRefusal refusal_of(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return NameRefusal::directory_refuses;
    case EBUSY:
    case EXDEV:
      return NameRefusal::name_busy;
    default:
      return NameRefusal::other;
  }
}

// Set when the last open of a file failed because the process or the system had no more
// descriptors to give (EMFILE, ENFILE); cleared by every other outcome of an open.
bool last_open_lacked_descriptors = false;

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

// The identity of the file each open descriptor of a File reaches, found by the fstat of its open
// and indexed by descriptor, so that File::identity() tells the file that was checked at the
// open without asking the host again. Empty for a descriptor whose File found none.
std::vector<std::optional<FileIdentity>> identities_at_open;

void remember_identity_at_open(int fd, const FileIdentity& identity) {
  const size_t index = static_cast<size_t>(fd);
  if (identities_at_open.size() <= index) {
    identities_at_open.resize(index + 1);
  }
  identities_at_open[index] = identity;
}

void forget_identity_at_open(int fd) {
  const size_t index = static_cast<size_t>(fd);
  if (fd >= 0 && index < identities_at_open.size()) {
    identities_at_open[index].reset();
  }
}

std::optional<FileIdentity> identity_at_open(int fd) {
  const size_t index = static_cast<size_t>(fd);
  if (fd < 0 || index >= identities_at_open.size()) {
    return std::nullopt;
  }
  return identities_at_open[index];
}

// The handle of a File for a descriptor that open_without_waiting gave, its identity noted.
intptr_t handle_with_identity(int fd, const FileIdentity& identity) {
  if (fd >= 0) {
    remember_identity_at_open(fd, identity);
  }
  return fd;
}

// A descriptor opened without waiting, and the identity of the file it reaches; fd -1 when the
// open failed (`error` then holds the host's reason) or the kind of file was refused.
struct OpenedFile {
  int fd = -1;
  FileIdentity identity;
  int error = 0;
};

// Opens `path` with `flags`, never waiting on a FIFO (O_NONBLOCK: a FIFO without a writer opens
// at once for reading, one without a reader fails with ENXIO for writing), and keeps it when
// `accepted` takes its kind. The descriptor is made blocking again before it is returned.
OpenedFile open_without_waiting(const std::string& path, int flags, bool (*accepted)(mode_t)) {
  int fd;
  do {
    fd = ::open(host_path(path).c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  last_open_lacked_descriptors = fd < 0 && (errno == EMFILE || errno == ENFILE);
  if (fd < 0) {
    OpenedFile failed;
    failed.error = errno;
    return failed;
  }
  struct stat st;
  const int status_flags = fcntl_retried(fd, F_GETFL, 0);
  if (::fstat(fd, &st) != 0 || !accepted(st.st_mode) || status_flags < 0 ||
      fcntl_retried(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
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

void File::close_handle(intptr_t handle) {
  forget_identity_at_open(fd_of(handle));
  ::close(fd_of(handle));
}

File File::open_for_reading(const std::string& path) {
  const OpenedFile opened = open_without_waiting(path, O_RDONLY, is_input_kind);
  return File(handle_with_identity(opened.fd, opened.identity));
}

File File::open_part_for_writing_without_truncating(const std::string& path) {
  const OpenedFile opened = open_without_waiting(path, O_WRONLY | O_CREAT, is_part_kind);
  return File(handle_with_identity(opened.fd, opened.identity));
}

File File::open_existing_for_writing(const std::string& path, Links links, bool& absent) {
  const int flags = O_WRONLY | (links == Links::refuse ? O_NOFOLLOW : 0);
  const OpenedFile opened = open_without_waiting(path, flags, is_output_kind);
  absent = opened.fd < 0 && opened.error == ENOENT;
  return File(handle_with_identity(opened.fd, opened.identity));
}

File File::create_new_for_writing(const std::string& path, bool& name_taken) {
  // O_EXCL makes a new regular file or nothing: there is no FIFO to wait on and no kind to
  // check, so no step after the open can fail and leave the new file behind.
  int fd;
  do {
    fd =
        ::open(host_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  name_taken = fd < 0 && errno == EEXIST;
  return File(fd);
}

File File::create_private_for_writing(const std::string& path, bool& name_taken) {
  int fd;
  do {
    fd =
        ::open(host_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  name_taken = fd < 0 && errno == EEXIST;
  last_refusal = fd < 0 ? refusal_of(errno) : NameRefusal::other;
  return File(fd);
}

File File::standard_output() {
  // A descriptor of its own on the same open file: closing it leaves descriptor 1 open.
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  return File(fd);
}

File File::duplicate() const {
  if (!is_open()) {
    return File();
  }
  return File(fcntl_retried(fd_of(handle_), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

File File::open_for_rewriting(const std::string& path) {
  const OpenedFile opened = open_without_waiting(path, O_WRONLY, is_part_kind);
  return File(handle_with_identity(opened.fd, opened.identity));
}

bool File::is_open() const {
  return handle_ >= 0;
}

bool File::is_regular_file() const {
  struct stat st;
  return ::fstat(fd_of(handle_), &st) == 0 && S_ISREG(st.st_mode);
}

bool File::truncate() {
  struct stat st;
  if (::fstat(fd_of(handle_), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size == 0)) {
    // Nothing to empty. A new, empty part is not truncated either: ext4 takes a file truncated
    // to zero for one being replaced and starts writing its data out when it is closed, which
    // made each close of a 32 MiB part wait about 2 ms and the split a quarter slower.
    return true;
  }
  int done;
  do {
    done = ::ftruncate(fd_of(handle_), 0);
  } while (done != 0 && errno == EINTR);
  return done == 0;
}

bool File::read_access(FileAccess& access) const {
  struct stat st;
  if (::fstat(fd_of(handle_), &st) != 0) {
    return false;
  }
  access = FileAccess{true, static_cast<uint32_t>(st.st_mode), static_cast<uint32_t>(st.st_uid),
                      static_cast<uint32_t>(st.st_gid)};
  return true;
}

bool File::give_access(const FileAccess& access) {
  const int fd = fd_of(handle_);
  mode_t mode;
  if (access.known) {
    // Owner and group only where the process may give them (root, or a group of the owner's);
    // elsewhere the file stays the process's own. A change of owner clears the set-ID bits,
    // so the bits are set after it.
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_uid != access.owner || st.st_gid != access.group) &&
        ::fchown(fd, static_cast<uid_t>(access.owner), static_cast<gid_t>(access.group)) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(access.group));
    }
    mode = static_cast<mode_t>(access.mode);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = static_cast<mode_t>(0666 & ~mask);
  }
  // The read, write and execute bits only: set-user-ID, set-group-ID and sticky bits are never
  // carried over to a rebuilt file.
  int done;
  do {
    done = ::fchmod(fd, mode & 0777);
  } while (done != 0 && errno == EINTR);
  return done == 0;
}

bool File::flush_to_disk() {
  int done;
  do {
    done = ::fsync(fd_of(handle_));
  } while (done != 0 && errno == EINTR);
  if (done != 0) {
    failed_ = true;
  }
  return done == 0;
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
      // Standard output may have been left non-blocking by another program.
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_writable(fd_of(handle_))) {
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
  const off_t position = lseek_retried(fd, 0, SEEK_CUR);
  if (position < 0) {
    return -1;
  }
  const off_t end = lseek_retried(fd, 0, SEEK_END);
  if (end < 0 || lseek_retried(fd, position, SEEK_SET) != position) {
    return -1;
  }
  return static_cast<int64_t>(end);
}

bool File::seek(int64_t offset) {
  return lseek_retried(fd_of(handle_), static_cast<off_t>(offset), SEEK_SET) == offset;
}

void File::advise_sequential_read() {
#if defined(POSIX_FADV_SEQUENTIAL)
  ::posix_fadvise(fd_of(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

// The kernel copy is tried first, unless it is turned off or either file has already failed. A
// failure it finds marks the file it belongs to, so that the caller's next read or write meets
// it and reports the right file; what it leaves unmoved goes through the caller's buffer.
int64_t File::copy_to(File& target, int64_t count) {
  if (!kernel_copy_allowed() || failed_ || target.failed_) {
    return 0;
  }
  const KernelCopy copy = copy_in_kernel(fd_of(handle_), fd_of(target.handle_), count);
  failed_ = failed_ || copy.source_failed;
  target.failed_ = target.failed_ || copy.target_failed;
  return copy.moved;
}

bool File::stamp(FileStamp& stamp) const {
  struct stat st;
  if (::fstat(fd_of(handle_), &st) != 0) {
    return false;
  }
  stamp = FileStamp{static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                    static_cast<int64_t>(st.st_mtim.tv_nsec)};
  return true;
}

bool File::identity(FileIdentity& id) const {
  if (const std::optional<FileIdentity> known = identity_at_open(fd_of(handle_))) {
    id = *known;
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
  forget_identity_at_open(fd);
  // On Linux a close interrupted by a signal has released the descriptor all the same.
  const bool closed = ::close(fd) == 0 || errno == EINTR;
  return closed && !failed_before;
}

namespace {

// The file remove_if_interrupted names, as the host spells it; read by the signal handler.
char interrupted_file[PATH_MAX];
volatile sig_atomic_t interrupted_file_named = 0;

// Removes the named file and ends the process by the same signal, now at its default action.
void remove_file_and_end(int signal_number) {
  if (interrupted_file_named) {
    ::unlink(interrupted_file);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Installs remove_file_and_end for `signal_number`, unless the process was started with that
// signal ignored (a command started in the background by a shell ignores Ctrl-C).
void end_by_removing(int signal_number) {
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
    return;
  }
  struct sigaction wanted {};
  wanted.sa_handler = remove_file_and_end;
  ::sigemptyset(&wanted.sa_mask);
  ::sigaction(signal_number, &wanted, nullptr);
}

}  // namespace

// The signals that end the process by default and come from outside it: a run can hold them
// back for a moment. (Those of a fault in the program itself, SIGSEGV and its kind, cannot be.)
const std::vector<int>& signals_from_outside() {
  static const std::vector<int> signals = {
    SIGINT,
    SIGHUP,
    SIGTERM,
    SIGQUIT,
    SIGUSR1,
    SIGUSR2,
    SIGALRM,
    SIGVTALRM,
    SIGPROF,
    SIGXCPU,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
  };
  return signals;
}

void remove_if_interrupted(const std::string& path) {
  static bool installed = false;
  interrupted_file_named = 0;
  if (!installed) {
    for (int signal_number : signals_from_outside()) {
      end_by_removing(signal_number);
    }
    for (int signal_number : {
           SIGSYS, SIGTRAP,
#if defined(SIGSTKFLT)
               SIGSTKFLT,
#endif
               SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV
         }) {
      end_by_removing(signal_number);
    }
    installed = true;
  }
  const std::string host = host_path(path);
  if (host.empty() || host.size() >= sizeof(interrupted_file)) {
    return;
  }
  std::memcpy(interrupted_file, host.c_str(), host.size() + 1);
  interrupted_file_named = 1;
}

void hold_signals_from_outside(bool hold) {
  sigset_t set;
  ::sigemptyset(&set);
  for (int signal_number : signals_from_outside()) {
    ::sigaddset(&set, signal_number);
  }
  ::sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool prepare_process() {
  bool filled = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl_retried(fd, F_GETFD, 0) < 0 && errno == EBADF) {
      filled = fill_descriptor(fd) && filled;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  return filled;
}

bool write_console(ConsoleStream stream, std::string_view text) {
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

bool names_standard_output(const std::string& path) {
  const std::string host = host_path(path);
  if (host == "/dev/stdout" || host == "/dev/fd/1") {
    return true;
  }
  FileIdentity path_id, output_id;
  return identity_of_path(path, path_id) && identity_of_standard_output(output_id) &&
         path_id == output_id;
}

std::string temporary_directory() {
  const char* set = std::getenv("TMPDIR");
  std::string directory = set != nullptr && set[0] != '\0' ? set : "/tmp";
  if (directory.back() != '/') {
    directory += '/';
  }
  return directory;
}

std::string replacement_target(const std::string& path) {
  if (!is_symbolic_link(path)) {
    return path;
  }
  char* resolved = ::realpath(host_path(path).c_str(), nullptr);
  if (resolved == nullptr) {
    return path;
  }
  const std::string target = resolved;
  std::free(resolved);
  return target;
}

bool rename_over(const std::string& from, const std::string& to) {
  const bool renamed = ::rename(host_path(from).c_str(), host_path(to).c_str()) == 0;
  last_refusal = renamed ? NameRefusal::other : refusal_of(errno);
  return renamed;
}

NameRefusal last_name_refusal() {
  return last_refusal;
}

bool flush_directory_of(const std::string& path) {
  const std::string host = host_path(path);
  const size_t slash = host.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : host.substr(0, slash);
  int fd;
  do {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return false;
  }
  int done;
  do {
    done = ::fsync(fd);
  } while (done != 0 && errno == EINTR);
  // Some file systems cannot flush a directory: they say so, and have nothing to write.
  const bool flushed = done == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return flushed;
}

bool remove_file(const std::string& path) {
  return ::unlink(host_path(path).c_str()) == 0;
}

bool is_symbolic_link(const std::string& path) {
  struct stat st;
  return ::lstat(host_path(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(host_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool open_failed_for_want_of_descriptors() {
  return last_open_lacked_descriptors;
}

bool nothing_at_path(const std::string& path) {
  struct stat st;
  return ::lstat(host_path(path).c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool names_follow_windows_rules() {
  return false;
}

bool console_writes_are_system_calls() {
  return true;
}

bool names_are_utf8() {
  return true;
}

}  // namespace platform
