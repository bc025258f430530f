// Ways of moving a part's data between files, timed one against another by bench/copy_ways.sh.
// Not part of the programs: a measuring tool that answers "which system calls move the bytes of
// a part set fastest", where a part's data start a few bytes (the header) into the part file.
//
//   copy_ways join WAY OUTPUT PART...   appends each part's data (after its header) to OUTPUT
//   copy_ways split WAY SOURCE PART_BYTES HEADER_BYTES
//                                       cuts SOURCE into files NAME.NN of PART_BYTES in the
//                                       current directory (NAME: SOURCE's file name), each a
//                                       dummy header of HEADER_BYTES and then source data
//   copy_ways cat OUTPUT FILE...        the whole files one after another, copy_file_range from
//                                       offset 0, as cat does (the reference in the same program)
// Options before the mode: --fsync (fsync every output file before closing it), --window BYTES
// (mmap window, 0 for the whole file), --buffer BYTES (user buffer for read/write ways), --pipe
// BYTES (pipe size asked for the splice way; the kernel rounds it to pages), --drain BYTES (most
// bytes per splice out of that pipe, so per write: page-cache folios grow with the write).
//
// WAY is one of
//   cfr              copy_file_range from the data's offset (what the programs do)
//   cfr-src-aligned  the bytes before the source's next page boundary through a buffer, then
//                    copy_file_range from that page-aligned source offset
//   cfr-out-aligned  the bytes before the output's next page boundary through a buffer, then
//                    copy_file_range to that page-aligned output offset
//   splice           splice source -> pipe (--pipe, default 1 MiB) -> output
//   mmap-populate    source mapped read-only in windows with MAP_POPULATE, written with write()
//   mmap-sequential  the same with madvise(MADV_SEQUENTIAL) instead of MAP_POPULATE
//   readwrite        read()/write() through one page-aligned buffer
//   bounce           read() into a buffer placed at the source's page phase (an aligned copy),
//                    memcpy into a buffer at the output's page phase, write() from it (an aligned
//                    copy): the misaligned move happens in user space, in cache
//   mmap-bounce      source mapped in windows (MAP_POPULATE), memcpy into a buffer at the output's
//                    page phase, write() from it
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t kPage = 4096;

struct Options {
  bool fsync_outputs = false;
  int64_t window = 1 << 20;
  int64_t buffer = 1 << 20;
  int64_t pipe = 1 << 20;
  int64_t drain = 0;  // most bytes per splice out of the pipe; 0: all it holds
};

[[noreturn]] void die(const char* what, const std::string& detail) {
  std::fprintf(stderr, "copy_ways: %s %s: %s\n", what, detail.c_str(), std::strerror(errno));
  std::exit(1);
}

// A page-aligned block with room for a phase of up to one page before `size` bytes.
char* allocate_phased(int64_t size) {
  void* block = nullptr;
  if (posix_memalign(&block, kPage, static_cast<size_t>(size + kPage)) != 0) {
    die("allocating", std::to_string(size));
  }
  std::memset(block, 0, static_cast<size_t>(size + kPage));  // fault the pages in once
  return static_cast<char*>(block);
}

void write_all(int to, const char* data, int64_t count) {
  while (count > 0) {
    const ssize_t put = ::write(to, data, static_cast<size_t>(count));
    if (put <= 0) {
      die("write", "");
    }
    data += put;
    count -= put;
  }
}

void pread_all(int from, char* data, int64_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t got = ::pread(from, data, static_cast<size_t>(count), offset);
    if (got <= 0) {
      die("pread", "");
    }
    data += got;
    count -= got;
    offset += got;
  }
}

int64_t output_position(int to) {
  return static_cast<int64_t>(::lseek(to, 0, SEEK_CUR));
}

void cfr_from(int from, int64_t offset, int to, int64_t count) {
  loff_t in = offset;
  while (count > 0) {
    const ssize_t moved = ::copy_file_range(from, &in, to, nullptr, static_cast<size_t>(count), 0);
    if (moved <= 0) {
      die("copy_file_range", "");
    }
    count -= moved;
  }
}

// The first `head` bytes through a small buffer, the rest by copy_file_range.
void head_then_cfr(int from, int64_t offset, int to, int64_t count, int64_t head) {
  head = head < count ? head : count;
  char small[kPage];
  pread_all(from, small, head, offset);
  write_all(to, small, head);
  cfr_from(from, offset + head, to, count - head);
}

void way_splice(int from, int64_t offset, int to, int64_t count, const Options& options) {
  static int pipe_ends[2] = {-1, -1};
  static int64_t pipe_size = 0;
  if (pipe_ends[0] < 0) {
    if (::pipe(pipe_ends) != 0) {
      die("pipe", "");
    }
    pipe_size = ::fcntl(pipe_ends[1], F_SETPIPE_SZ, static_cast<int>(options.pipe));
    if (pipe_size <= 0) {
      pipe_size = 65536;
    }
  }
  loff_t in = offset;
  while (count > 0) {
    const int64_t step = count < pipe_size ? count : pipe_size;
    ssize_t filled = ::splice(from, &in, pipe_ends[1], nullptr, static_cast<size_t>(step),
                              SPLICE_F_MOVE | SPLICE_F_MORE);
    if (filled <= 0) {
      die("splice in", "");
    }
    count -= filled;
    while (filled > 0) {
      const int64_t ask = options.drain > 0 && options.drain < filled ? options.drain : filled;
      const ssize_t drained = ::splice(pipe_ends[0], nullptr, to, nullptr, static_cast<size_t>(ask),
                                       SPLICE_F_MOVE | SPLICE_F_MORE);
      if (drained <= 0) {
        die("splice out", "");
      }
      filled -= drained;
    }
  }
}

// Maps [offset, offset + count) of the source in windows; hands each mapped range to `use`.
template <typename Use>
void over_mapped_windows(int from, int64_t offset, int64_t count, int64_t window, bool populate,
                         Use use) {
  while (count > 0) {
    const int64_t map_start = offset & ~(kPage - 1);
    const int64_t lead = offset - map_start;
    int64_t take = window > 0 ? window - lead : count;
    take = take < count ? take : count;
    const size_t map_length = static_cast<size_t>(lead + take);
    void* map = ::mmap(nullptr, map_length, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0),
                       from, map_start);
    if (map == MAP_FAILED) {
      die("mmap", "");
    }
    if (!populate) {
      ::madvise(map, map_length, MADV_SEQUENTIAL);
    }
    use(static_cast<const char*>(map) + lead, take);
    ::munmap(map, map_length);
    offset += take;
    count -= take;
  }
}

void way_mmap(int from, int64_t offset, int to, int64_t count, const Options& options,
              bool populate) {
  over_mapped_windows(from, offset, count, options.window, populate,
                      [&](const char* data, int64_t length) { write_all(to, data, length); });
}

void way_readwrite(int from, int64_t offset, int to, int64_t count, const Options& options) {
  static char* buffer = allocate_phased(options.buffer);
  while (count > 0) {
    const int64_t step = count < options.buffer ? count : options.buffer;
    pread_all(from, buffer, step, offset);
    write_all(to, buffer, step);
    offset += step;
    count -= step;
  }
}

void way_bounce(int from, int64_t offset, int to, int64_t count, const Options& options) {
  static char* in_buffer = allocate_phased(options.buffer);
  static char* out_buffer = allocate_phased(options.buffer);
  int64_t out_position = output_position(to);
  while (count > 0) {
    const int64_t step = count < options.buffer ? count : options.buffer;
    char* in = in_buffer + (offset & (kPage - 1));
    char* out = out_buffer + (out_position & (kPage - 1));
    pread_all(from, in, step, offset);
    std::memcpy(out, in, static_cast<size_t>(step));
    write_all(to, out, step);
    offset += step;
    out_position += step;
    count -= step;
  }
}

void way_mmap_bounce(int from, int64_t offset, int to, int64_t count, const Options& options) {
  static char* out_buffer = allocate_phased(options.buffer);
  int64_t out_position = output_position(to);
  over_mapped_windows(from, offset, count, options.window, true,
                      [&](const char* data, int64_t length) {
                        while (length > 0) {
                          const int64_t step = length < options.buffer ? length : options.buffer;
                          char* out = out_buffer + (out_position & (kPage - 1));
                          std::memcpy(out, data, static_cast<size_t>(step));
                          write_all(to, out, step);
                          data += step;
                          out_position += step;
                          length -= step;
                        }
                      });
}

void copy_by_way(const std::string& way, int from, int64_t offset, int to, int64_t count,
                 const Options& options) {
  if (way == "cfr") {
    cfr_from(from, offset, to, count);
  } else if (way == "cfr-src-aligned") {
    head_then_cfr(from, offset, to, count, (kPage - (offset & (kPage - 1))) & (kPage - 1));
  } else if (way == "cfr-out-aligned") {
    head_then_cfr(from, offset, to, count,
                  (kPage - (output_position(to) & (kPage - 1))) & (kPage - 1));
  } else if (way == "splice") {
    way_splice(from, offset, to, count, options);
  } else if (way == "mmap-populate") {
    way_mmap(from, offset, to, count, options, true);
  } else if (way == "mmap-sequential") {
    way_mmap(from, offset, to, count, options, false);
  } else if (way == "readwrite") {
    way_readwrite(from, offset, to, count, options);
  } else if (way == "bounce") {
    way_bounce(from, offset, to, count, options);
  } else if (way == "mmap-bounce") {
    way_mmap_bounce(from, offset, to, count, options);
  } else {
    std::fprintf(stderr, "copy_ways: unknown way %s\n", way.c_str());
    std::exit(2);
  }
}

int open_input(const std::string& path, int64_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    die("open", path);
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  size = static_cast<int64_t>(st.st_size);
  return fd;
}

int create_output(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    die("create", path);
  }
  return fd;
}

void finish_output(int fd, const Options& options, const std::string& path) {
  if (options.fsync_outputs && ::fsync(fd) != 0) {
    die("fsync", path);
  }
  if (::close(fd) != 0) {
    die("close", path);
  }
}

// Where a part's data begin: after the first '|' within its first 300 bytes.
int64_t data_start(int fd, const std::string& path) {
  char start[300];
  const ssize_t got = ::pread(fd, start, sizeof start, 0);
  const void* bar = got > 0 ? std::memchr(start, '|', static_cast<size_t>(got)) : nullptr;
  if (bar == nullptr) {
    errno = EINVAL;
    die("no part header in", path);
  }
  return static_cast<const char*>(bar) - start + 1;
}

int run_join(const std::string& way, const std::string& output,
             const std::vector<std::string>& parts, const Options& options) {
  const int to = create_output(output);
  for (const std::string& path : parts) {
    int64_t size = 0;
    const int from = open_input(path, size);
    const int64_t start = data_start(from, path);
    copy_by_way(way, from, start, to, size - start, options);
    ::close(from);
  }
  finish_output(to, options, output);
  return 0;
}

int run_cat(const std::string& output, const std::vector<std::string>& files,
            const Options& options) {
  const int to = create_output(output);
  for (const std::string& path : files) {
    int64_t size = 0;
    const int from = open_input(path, size);
    cfr_from(from, 0, to, size);
    ::close(from);
  }
  finish_output(to, options, output);
  return 0;
}

int run_split(const std::string& way, const std::string& source, int64_t part_bytes,
              int64_t header_bytes, const Options& options) {
  int64_t size = 0;
  const int from = open_input(source, size);
  const std::string header = std::string(static_cast<size_t>(header_bytes - 1), 'S') + "|";
  int64_t offset = 0;
  for (int number = 1; offset < size; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%02d", number);
    const std::string path = source.substr(source.rfind('/') + 1) + suffix;
    const int to = create_output(path);
    write_all(to, header.data(), header_bytes);
    const int64_t remaining = size - offset;
    const int64_t count =
        remaining < part_bytes - header_bytes ? remaining : part_bytes - header_bytes;
    copy_by_way(way, from, offset, to, count, options);
    finish_output(to, options, path);
    offset += count;
  }
  ::close(from);
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: copy_ways [--fsync] [--window BYTES] [--buffer BYTES] [--pipe BYTES]\n"
               "                 [--drain BYTES]\n"
               "                 join WAY OUTPUT PART...\n"
               "       copy_ways [options] split WAY SOURCE PART_BYTES HEADER_BYTES\n"
               "       copy_ways [options] cat OUTPUT FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    const std::string option = argv[at];
    if (option == "--fsync") {
      options.fsync_outputs = true;
    } else if (option == "--window" && at + 1 < argc) {
      options.window = std::atoll(argv[++at]);
    } else if (option == "--drain" && at + 1 < argc) {
      options.drain = std::atoll(argv[++at]);
    } else if (option == "--pipe" && at + 1 < argc) {
      options.pipe = std::atoll(argv[++at]);
    } else if (option == "--buffer" && at + 1 < argc) {
      options.buffer = std::atoll(argv[++at]);
    } else {
      return usage();
    }
  }
  if (options.window < 0 || options.window % kPage != 0 || options.buffer <= 0) {
    return usage();
  }
  const std::vector<std::string> rest(argv + at, argv + argc);
  if (rest.size() >= 4 && rest[0] == "join") {
    return run_join(rest[1], rest[2], std::vector<std::string>(rest.begin() + 3, rest.end()),
                    options);
  }
  if (rest.size() == 5 && rest[0] == "split") {
    return run_split(rest[1], rest[2], std::atoll(rest[3].c_str()), std::atoll(rest[4].c_str()),
                     options);
  }
  if (rest.size() >= 3 && rest[0] == "cat") {
    return run_cat(rest[1], std::vector<std::string>(rest.begin() + 2, rest.end()), options);
  }
  return usage();
}
