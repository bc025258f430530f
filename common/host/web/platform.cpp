// The platform layer in a web browser. The page keeps the files (the parts the user dropped, the
// source to cut, the files a run writes) and hands the module a number for each open file. A
// header or a small read passes through the module; file data does not: the run's copy between
// two files (copy_to) only tells the page which slice of which file goes where, and the page
// moves the slice itself (File.slice()), after the run, in the order the run gave.
#include "host/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "host/web/host_imports.h"

// The page's side of the layer, imported from the module "partset_host". Sizes and positions
// travel as doubles, exact up to 2^53 bytes.
#define PARTSET_HOST(name) __attribute__((import_module("partset_host"), import_name(#name)))

extern "C" {
// A file number, or one of the answers of host_imports.h.
PARTSET_HOST(open) int32_t host_open(const char* path, int32_t path_length, int32_t mode);
// 1 when the file was emptied.
PARTSET_HOST(truncate) int32_t host_truncate(int32_t file);
// 1 when the file `from` took the place of `to`.
PARTSET_HOST(rename)
int32_t host_rename(const char* from, int32_t from_length, const char* to, int32_t to_length);
// 1 when the file was removed.
PARTSET_HOST(remove) int32_t host_remove(const char* path, int32_t length);
// Bytes read at the file's position (which moves past them), or -1.
PARTSET_HOST(read) double host_read(int32_t file, char* buffer, double count);
// Bytes stored at the file's position (which moves past them), fewer on a failure; bytes
// written before the end of the file take the place of those there.
PARTSET_HOST(write) double host_write(int32_t file, const char* buffer, double count);
// Size in bytes, or -1.
PARTSET_HOST(size) double host_size(int32_t file);
// 1 when the position moved to `offset`, else 0.
PARTSET_HOST(seek) int32_t host_seek(int32_t file, double offset);
// Bytes of `from` that will go to `to`, from both positions on (which move past them).
PARTSET_HOST(copy) double host_copy(int32_t from, int32_t to, double count);
// 1 when the file was closed whole, 0 when it failed.
PARTSET_HOST(close) int32_t host_close(int32_t file);
// The page's number for the file itself (two open files of one file share it), or -1.
PARTSET_HOST(identity) double host_identity(int32_t file);
// The same number for the file a path names, or -1 when there is none.
PARTSET_HOST(identity_of_path) double host_identity_of_path(const char* path, int32_t length);
// 1 when the text was shown. Stream 1 is standard output, 2 standard error.
PARTSET_HOST(console) int32_t host_console(int32_t stream, const char* text, int32_t length);
}

namespace platform {

namespace {

int32_t file_of(intptr_t handle) {
  return static_cast<int32_t>(handle);
}

int32_t open_on_host(const std::string& path, HostOpenMode mode) {
  return host_open(path.data(), static_cast<int32_t>(path.size()), mode);
}

// A file number of host_open, or -1 (not open) for any other answer.
intptr_t handle_of(int32_t answer) {
  return answer >= 0 ? answer : -1;
}

bool identity_from_number(double number, FileIdentity& id) {
  if (number < 0) {
    return false;
  }
  id = FileIdentity{1, static_cast<uint64_t>(number)};
  return true;
}

}  // namespace

void File::close_handle(intptr_t handle) {
  host_close(file_of(handle));
}

File File::open_for_reading(const std::string& path) {
  return File(handle_of(open_on_host(path, host_open_read)));
}

File File::open_part_for_writing_without_truncating(const std::string& path) {
  return File(handle_of(open_on_host(path, host_open_part_without_truncating)));
}

// The page's files hold no links: both kinds of open are the same.
File File::open_existing_for_writing(const std::string& path, Links, bool& absent) {
  const int32_t answer = open_on_host(path, host_open_existing_for_writing);
  absent = answer == host_open_no_such_file;
  return File(handle_of(answer));
}

File File::create_new_for_writing(const std::string& path, bool& name_taken) {
  const int32_t answer = open_on_host(path, host_open_new);
  name_taken = answer == host_open_name_taken;
  return File(handle_of(answer));
}

File File::create_private_for_writing(const std::string& path, bool& name_taken) {
  return create_new_for_writing(path, name_taken);
}

File File::open_for_rewriting(const std::string& path) {
  return File(handle_of(open_on_host(path, host_open_for_rewriting)));
}

// The page has no standard output to write data to (names_standard_output names none).
File File::standard_output() {
  return File();
}

// The page's host has no second handle on a file.
File File::duplicate() const {
  return File();
}

bool File::is_open() const {
  return handle_ != -1;
}

// Every file of the page is a regular file.
bool File::is_regular_file() const {
  return is_open();
}

bool File::truncate() {
  return is_open() && host_truncate(file_of(handle_)) == 1;
}

// The page's files have no permission bits.
bool File::read_access(FileAccess& access) const {
  access = FileAccess{true, 0, 0, 0};
  return true;
}

// The page's files belong to the page: no one else reads them, and there is no disk to flush.
bool File::give_access(const FileAccess&) {
  return true;
}

bool File::flush_to_disk() {
  return true;
}

int64_t File::read(char* buffer, int64_t count) {
  if (failed_) {
    return -1;
  }
  const double got = host_read(file_of(handle_), buffer, static_cast<double>(count));
  failed_ = got < 0;
  return failed_ ? -1 : static_cast<int64_t>(got);
}

int64_t File::write(const char* buffer, int64_t count) {
  if (failed_) {
    return 0;
  }
  const double stored = host_write(file_of(handle_), buffer, static_cast<double>(count));
  failed_ = stored < static_cast<double>(count);
  return stored < 0 ? 0 : static_cast<int64_t>(stored);
}

int64_t File::size() {
  return static_cast<int64_t>(host_size(file_of(handle_)));
}

bool File::seek(int64_t offset) {
  return host_seek(file_of(handle_), static_cast<double>(offset)) == 1;
}

void File::advise_sequential_read() {}

int64_t File::copy_to(File& target, int64_t count) {
  if (failed_ || target.failed_) {
    return 0;
  }
  const double moved =
      host_copy(file_of(handle_), file_of(target.handle_), static_cast<double>(count));
  return moved < 0 ? 0 : static_cast<int64_t>(moved);
}

// A file the page was given does not change under it; its size is all there is to compare.
bool File::stamp(FileStamp& stamp) const {
  if (!is_open()) {
    return false;
  }
  stamp = FileStamp{static_cast<int64_t>(host_size(file_of(handle_))), 0, 0};
  return true;
}

bool File::identity(FileIdentity& id) const {
  return is_open() && identity_from_number(host_identity(file_of(handle_)), id);
}

bool File::close() {
  if (!is_open()) {
    return false;
  }
  const bool closed = host_close(file_of(handle_)) == 1;
  handle_ = -1;
  return closed && !failed_;
}

bool prepare_process() {
  return true;
}

bool write_console(ConsoleStream stream, std::string_view text) {
  const int32_t number = stream == ConsoleStream::output ? 1 : 2;
  return host_console(number, text.data(), static_cast<int32_t>(text.size())) == 1;
}

bool identity_of_path(const std::string& path, FileIdentity& id) {
  return identity_from_number(host_identity_of_path(path.data(), static_cast<int32_t>(path.size())),
                              id);
}

// The page's output is never standard output.
bool identity_of_standard_output(FileIdentity&) {
  return false;
}

bool names_standard_output(const std::string&) {
  return false;
}

// The page's files are all in one place.
std::string temporary_directory() {
  return std::string();
}

// The page's files hold no links: a file is replaced where it stands.
std::string replacement_target(const std::string& path) {
  return path;
}

bool rename_over(const std::string& from, const std::string& to) {
  return host_rename(from.data(), static_cast<int32_t>(from.size()), to.data(),
                     static_cast<int32_t>(to.size())) == 1;
}

void hold_signals_from_outside(bool) {}

NameRefusal last_name_refusal() {
  return NameRefusal::other;
}

bool flush_directory_of(const std::string&) {
  return true;
}

bool remove_file(const std::string& path) {
  return host_remove(path.data(), static_cast<int32_t>(path.size())) == 1;
}

bool nothing_at_path(const std::string& path) {
  FileIdentity id;
  return !identity_of_path(path, id);
}

// The page holds no count of open files that could run out.
bool open_failed_for_want_of_descriptors() {
  return false;
}

// A page that is closed ends its run at once and writes nothing: nothing stays behind.
void remove_if_interrupted(const std::string&) {}

// The page's files are files: no link stands among them.
bool is_symbolic_link(const std::string&) {
  return false;
}

bool is_regular_file(const std::string& path) {
  FileIdentity id;
  return identity_of_path(path, id);
}

// A rebuilt file may be saved on any system: a name that Windows refuses is refused everywhere.
bool names_follow_windows_rules() {
  return true;
}

// The browser gives every file name as Unicode, which the page hands over as UTF-8.
bool console_writes_are_system_calls() {
  return false;
}

bool names_are_utf8() {
  return true;
}

}  // namespace platform
