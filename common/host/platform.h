// The thin layer between the programs and the host: files, file identity, console output and
// the host's naming rules. One implementation per host, chosen by the build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
// bytes than asked only at end of file, a write fewer only on a failure. Once a read or a write
// has failed (in the host's own copy too), every later one on the file fails as well, so that
// a caller whose next step is a read or a write meets the failure and reports it.
// Whether an open follows a symbolic link at the path, or refuses it.
enum class Links { follow, refuse };

// What tells that a file was changed: its size and the time of its last change.
struct FileStamp {
  int64_t size = -1;
  int64_t changed_seconds = 0;
  int64_t changed_nanoseconds = 0;
  bool operator==(const FileStamp& other) const {
    return size == other.size && changed_seconds == other.changed_seconds &&
           changed_nanoseconds == other.changed_nanoseconds;
  }
};

// Who may use a file: its permission bits, owner and group, as a replacement takes them over.
struct FileAccess {
  bool known = false;  // false: a new file, which gets what the host gives a new file
  uint32_t mode = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
};

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading. Only a regular file or a block device is opened:
  // anything else (a directory, a FIFO, a socket, a terminal) fails as an open failure, at once,
  // never waiting for a writer.
  static File open_for_reading(const std::string& path);
  // Opens a part file for writing, creating it when it is absent and never emptying it: the
  // caller checks the identity of what was opened against the files of its run, and only then
  // empties it with truncate(). A FIFO or a socket at the path fails as an open failure, at once
  // and untouched (a device such as /dev/full is taken, as the user placed it there).
  static File open_part_for_writing_without_truncating(const std::string& path);
  // Opens a file that already exists for writing, neither creating nor emptying it; a pipe or a
  // device is taken, a FIFO that no one reads fails at once. With `links` refuse, a symbolic
  // link at the path fails too, rather than write where it points. `absent` tells, after a
  // failure, that no file of that name exists.
  static File open_existing_for_writing(const std::string& path, Links links, bool& absent);
  // Creates a new, empty file for writing; it never takes the place of an existing file (nor of
  // a link), and fails then with `name_taken` set. Its permissions are those the host gives a
  // new file.
  static File create_new_for_writing(const std::string& path, bool& name_taken);
  // As create_new_for_writing, but no one but the owner may read or write the file (mode 0600)
  // from its first moment, until give_access() opens it to others.
  static File create_private_for_writing(const std::string& path, bool& name_taken);
  // Descriptor 1 as it is: not reopened, not emptied, its position and its append mode kept, so
  // that data written to it follow whatever the shell or an earlier command put there. Closing
  // the File leaves standard output open.
  static File standard_output();
  // A second File on the same open file, which shares its position with this one (seek before
  // reading) and stays open when this one is closed: a file that has lost its name is read
  // again through it. Not open when the host cannot duplicate a file (the page's) or refused.
  File duplicate() const;

  // Opens an existing file for writing at its start, without emptying it, to change bytes in
  // place (part 01's count field, once the set is whole). Only a file that stays is opened: a
  // FIFO or a socket at the path fails as an open failure.
  static File open_for_rewriting(const std::string& path);

  bool is_open() const;
  // True when the open file is a regular file (not a device, a pipe or a socket).
  bool is_regular_file() const;
  // Empties a regular file; any other kind is left as it is. False when the host refuses.
  bool truncate();
  // Who may use this file now. False when the host cannot tell.
  bool read_access(FileAccess& access) const;
  // Gives this file the read, write and execute bits of `access` (never set-user-ID,
  // set-group-ID or sticky), and its owner and group where the process may change them; with
  // `access` not known, the bits the host gives a new file. False when the bits cannot be set.
  bool give_access(const FileAccess& access);
  // Makes the host write the file's data to the disk and waits until it has. False on a
  // failure: the data may not be on the disk.
  bool flush_to_disk();

  // Bytes read into `buffer`, up to `count`; fewer only at end of file; -1 whenever the host
  // reports a failure, even after some bytes of this request were read.
  int64_t read(char* buffer, int64_t count);
  // Bytes stored from `buffer`, up to `count`; fewer only on a failure.
  int64_t write(const char* buffer, int64_t count);
  // Size in bytes, or -1 when it cannot be found. The position is left where it was.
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
  // own buffer, which meets the end of file or the failure and reports it. A failure of the
  // host's copy marks the file it belongs to (this one when it can no longer be read, else the
  // target) as failed, so that the buffer meets it even when the host's fault was passing.
  int64_t copy_to(File& target, int64_t count);
  // The size and time of last change of the open file; false when they cannot be found.
  bool stamp(FileStamp& stamp) const;
  // Identity of the open file; false when it cannot be found.
  bool identity(FileIdentity& id) const;
  // Closes the file. False when the host reports a failure, or a write to the file failed
  // before: for a file being written, its data may not have reached the disk.
  bool close();

 private:
  explicit File(intptr_t handle) : handle_(handle) {}
  // Takes over everything `other` holds, leaving it closed.
  void take_from(File& other);
  // Closes an open handle of this host, for a File that ends or is moved over without close():
  // a failure is not reported. One for each host.
  static void close_handle(intptr_t handle);

  intptr_t handle_ = -1;
  bool failed_ = false;  // a read or a write failed: every later one fails too
};

// Identity of the file a path names; false when no such file can be found.
bool identity_of_path(const std::string& path, FileIdentity& id);

// Identity of the file that standard output writes to (a file, a pipe, a terminal); false when
// it cannot be found (standard output closed).
bool identity_of_standard_output(FileIdentity& id);

// True when the path names standard output: /dev/stdout or /dev/fd/1, or the very file that
// descriptor 1 writes to (a pipe, a socket, a terminal, a file).
bool names_standard_output(const std::string& path);

// The host's directory for temporary files, ending with its separator: $TMPDIR or /tmp/ on a
// POSIX host, the user's temporary directory on Windows; empty (the current directory) where
// the host has none.
std::string temporary_directory();

// The path at which a file written under `path` is to be replaced: where a symbolic link at the
// path points, when it points to a file, so that the link stays; else the path itself.
std::string replacement_target(const std::string& path);

// Puts the file `from` in the place of `to`, in one step: a file at `to` is replaced whole,
// never seen half written. False when the host refuses.
bool rename_over(const std::string& from, const std::string& to);

// Makes the host write the directory that holds `path` to the disk (a rename done in it), and
// waits until it has. False on a failure. Where the host has no such flush, true.
bool flush_directory_of(const std::string& path);

// Why the last creation of a new file, or the last rename_over, failed, where the user can act
// on it: the directory does not let this user create or replace a file there (no write
// permission, a sticky directory, a read-only file system), or the name is busy (a mount point,
// a bind-mounted file).
enum class NameRefusal { other, directory_refuses, name_busy };
NameRefusal last_name_refusal();

// Removes the file `path`. False when the host refuses.
bool remove_file(const std::string& path);

// Makes a signal that ends the process (Ctrl-C, a hang-up, a termination, a timer, a limit, a
// user signal: every one whose default is to end it and that can be caught) remove the file
// `path` first, so that an unfinished file does not stay behind; the process then ends as the
// signal would have ended it. A signal the process was started to ignore stays ignored. An
// empty path, or a later call, replaces the file named before. Where the host cannot do this,
// nothing is done.
void remove_if_interrupted(const std::string& path);

// Holds back (or, with false, lets through again) the signals from outside the process that
// remove_if_interrupted handles: a file created and then named to it while they are held is
// never left behind by a signal that came in between; one that came is handled at the release.
// Where the host cannot, nothing is done.
void hold_signals_from_outside(bool hold);

// Prepares the process before anything else runs: a standard descriptor (0, 1, 2) that is
// closed is opened on the null device, so that no file the run opens takes its number, and
// SIGPIPE and SIGXFSZ are ignored, so that a write that cannot be done fails as a write and is
// reported instead of killing the run halfway. False when a closed descriptor cannot be filled.
bool prepare_process();

// The two console streams the programs write: standard output and standard error.
enum class ConsoleStream { output, error };

// Writes text on standard output or standard error, whole (a write interrupted by a signal is
// done again). False when the host refuses it, for example a closed pipe or a full disk.
bool write_console(ConsoleStream stream, std::string_view text);

// True when each console write is a call into the host's kernel, so that a long report is better
// written a few KiB at a time; false where the host takes each piece of text as it is printed
// (the browser page, which keeps each printed piece as a line of its own).
bool console_writes_are_system_calls();

// True when the path names a symbolic link (the link itself is looked at, not its target).
bool is_symbolic_link(const std::string& path);

// True when the path names an existing regular file (a link to one counts).
bool is_regular_file(const std::string& path);

// True when the last open of a file failed because the process (or the host) can hold no more
// open files: the file itself is not at fault. Asked right after the open failed; on POSIX
// hosts the outcome of the last open is kept until the next one.
bool open_failed_for_want_of_descriptors();

// True when the host says that nothing stands at the path (no file, no link, no directory);
// false when something does, or when the host cannot tell (a failure other than that).
bool nothing_at_path(const std::string& path);

// True when the host refuses or changes the names that Windows reserves or trims (device
// names such as CON or NUL, a trailing dot or blank).
bool names_follow_windows_rules();

// True when the host's file names are UTF-8.
bool names_are_utf8();

}  // namespace platform
