// The thin layer between the programs and the host: files, file identity, console input and
// the host's naming rules. One implementation per host, chosen by the build.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Identity of an open file or of a path: two paths name the same file when these are equal.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t index = 0;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && index == other.index;
  }
};

// A file opened in binary mode. Reads and writes move whole requests: a read returns fewer
// bytes than asked only at end of file or on a failure, a write fewer only on a failure.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading. Fails for a directory.
  static File open_for_reading(const std::string& path);
  // Creates a file for writing, emptying it when it exists.
  static File create_for_writing(const std::string& path);

  bool is_open() const;

  // Bytes read into `buffer`, up to `count`; fewer only at end of file; -1 on a failure.
  int64_t read(char* buffer, int64_t count);
  // Bytes stored from `buffer`, up to `count`; fewer only on a failure.
  int64_t write(const char* buffer, int64_t count);
  // Size in bytes, or -1 when it cannot be found.
  int64_t size();
  // Moves to an offset from the start; false on a failure.
  bool seek(int64_t offset);
  // Tells the host that the file will be read from here to its end, in order.
  void advise_sequential_read();
  // Moves up to `count` bytes from this file's position to `target`'s position inside the host,
  // without passing them through the program, and advances both positions by the bytes moved,
  // which it returns. It stops early, without a message, at the end of this file, at the first
  // failure, or at once where the host has no such copy for these two files (or when the
  // environment variable PARTSET_NO_KERNEL_COPY is 1): the caller moves the rest through its
  // own buffer, which meets the end of file or the failure and reports it.
  int64_t copy_to(File& target, int64_t count);
  // Identity of the open file; false when it cannot be found.
  bool identity(FileIdentity& id) const;
  // Closes the file. False when the host reports a failure, which for a file being written
  // means its data may not have reached the disk.
  bool close();

 private:
  explicit File(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = -1;
};

// Identity of the file a path names; false when no such file can be found.
bool identity_of_path(const std::string& path, FileIdentity& id);

// Identity of the file that standard output writes to (a file, a pipe, a terminal); false when
// it cannot be found (standard output closed).
bool identity_of_standard_output(FileIdentity& id);

// True when the path names the file of identity `id` (under this or any other name).
inline bool path_names_file(const std::string& path, const FileIdentity& id) {
  FileIdentity path_id;
  return identity_of_path(path, path_id) && path_id == id;
}

// Reads one line from standard input, without its line end (a carriage return before the line
// feed is dropped too). Standard output is flushed first, so that a question is seen before the
// program waits. Returns false when the input ends (or a Ctrl-Z byte comes) before a line; after
// a Ctrl-Z every later call returns false.
bool read_console_line(std::string& line);

// True when the host's file names are UTF-8.
bool names_are_utf8();

}  // namespace platform
