// The platform layer on Windows. Paths go to the system unchanged: drive letters and '\' are
// its own syntax. Only a path too long for the classic limit of 260 characters is handed over
// in its absolute, prefixed form, so that long paths work as on other hosts.
#define WIN32_LEAN_AND_MEAN
#include "host/platform.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

namespace platform {

namespace {

HANDLE handle_of(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

intptr_t to_handle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<intptr_t>(handle);
}

FileIdentity identity_from_info(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The path in UTF-16, converted from the ANSI code page as the "A" functions convert it.
std::wstring wide_path(const std::string& path) {
  const int size = static_cast<int>(path.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, path.data(), size, &wide[0], length);
  }
  return wide;
}

// The absolute form of a path, as Windows completes it; empty when it cannot.
std::wstring full_path(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return std::wstring();
  }
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), needed, &full[0], nullptr);
  if (written == 0 || written >= needed) {
    return std::wstring();
  }
  full.resize(written);
  return full;
}

// The path as handed to the system: unchanged while its absolute form fits in MAX_PATH; a
// longer one is given absolute with the "\\?\" prefix, under which Windows takes paths of up to
// 32767 characters (\\server\share\... becomes \\?\UNC\server\share\...).
std::wstring system_path(const std::string& path) {
  const std::wstring wide = wide_path(path);
  if (wide.compare(0, 4, L"\\\\?\\") == 0) {
    return wide;
  }
  const std::wstring full = full_path(wide);
  if (full.size() < MAX_PATH - 12) {
    return wide;
  }
  if (full.compare(0, 2, L"\\\\") == 0) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

// The handle when its file type is `type` (wanted true) or is not `type` (wanted false); else
// the handle is closed and INVALID_HANDLE_VALUE returned.
HANDLE kept_when(HANDLE handle, DWORD type, bool wanted) {
  if (handle == INVALID_HANDLE_VALUE || (GetFileType(handle) == type) == wanted) {
    return handle;
  }
  CloseHandle(handle);
  return INVALID_HANDLE_VALUE;
}

bool identity_of_handle(HANDLE handle, FileIdentity& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  id = identity_from_info(info);
  return true;
}

}  // namespace

void File::close_handle(intptr_t handle) {
  CloseHandle(handle_of(handle));
}

File File::open_for_reading(const std::string& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened, as wanted. Only a file on
  // a disk (or a disk volume) is kept: a pipe, the console or another device is refused.
  HANDLE handle =
      CreateFileW(system_path(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  return File(to_handle(kept_when(handle, FILE_TYPE_DISK, true)));
}

File File::open_part_for_writing_without_truncating(const std::string& path) {
  // A part's data must stay: a pipe is refused.
  HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return File(to_handle(kept_when(handle, FILE_TYPE_PIPE, false)));
}

File File::open_existing_for_writing(const std::string& path, Links links, bool& absent) {
  // With FILE_FLAG_OPEN_REPARSE_POINT a link is opened itself, and then refused.
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (links == Links::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  absent = handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND;
  BY_HANDLE_FILE_INFORMATION info;
  if (handle != INVALID_HANDLE_VALUE && links == Links::refuse &&
      (!GetFileInformationByHandle(handle, &info) ||
       (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  return File(to_handle(handle));
}

File File::create_new_for_writing(const std::string& path, bool& name_taken) {
  HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  name_taken = handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
  return File(to_handle(handle));
}

File File::create_private_for_writing(const std::string& path, bool& name_taken) {
  // No other process may open the file while it is being written (no sharing): the access list
  // comes from the directory, and the file is not shared until it is closed.
  HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  name_taken = handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS;
  return File(to_handle(handle));
}

File File::standard_output() {
  // A handle of its own on the same file: closing it leaves standard output open.
  HANDLE own = INVALID_HANDLE_VALUE;
  HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, GetStdHandle(STD_OUTPUT_HANDLE), process, &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return File();
  }
  return File(to_handle(own));
}

File File::duplicate() const {
  HANDLE own = INVALID_HANDLE_VALUE;
  HANDLE process = GetCurrentProcess();
  if (!is_open() || !DuplicateHandle(process, handle_of(handle_), process, &own, 0, FALSE,
                                     DUPLICATE_SAME_ACCESS)) {
    return File();
  }
  return File(to_handle(own));
}

File File::open_for_rewriting(const std::string& path) {
  HANDLE handle = CreateFileW(system_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return File(to_handle(kept_when(handle, FILE_TYPE_PIPE, false)));
}

bool File::is_open() const {
  return handle_ != -1;
}

bool File::is_regular_file() const {
  return GetFileType(handle_of(handle_)) == FILE_TYPE_DISK;
}

bool File::truncate() {
  LARGE_INTEGER size;
  if (!is_regular_file() || (GetFileSizeEx(handle_of(handle_), &size) && size.QuadPart == 0)) {
    return true;  // nothing to empty (a device that passes for a disk file shows no size)
  }
  LARGE_INTEGER start;
  start.QuadPart = 0;
  return SetFilePointerEx(handle_of(handle_), start, nullptr, FILE_BEGIN) &&
         SetEndOfFile(handle_of(handle_));
}

bool File::read_access(FileAccess& access) const {
  access = FileAccess{true, 0, 0, 0};
  return true;
}

bool File::give_access(const FileAccess& access) {
  // A file opened for writing is not read-only, and Windows keeps no other permission bits in
  // the file itself: the new file's access list comes from its directory, as the old one's did.
  (void)access;
  return true;
}

bool File::flush_to_disk() {
  if (FlushFileBuffers(handle_of(handle_))) {
    return true;
  }
  failed_ = true;
  return false;
}

int64_t File::read(char* buffer, int64_t count) {
  if (failed_) {
    return -1;
  }
  int64_t total = 0;
  while (total < count) {
    DWORD want = static_cast<DWORD>(count - total > 0x40000000 ? 0x40000000 : count - total);
    DWORD got = 0;
    if (!ReadFile(handle_of(handle_), buffer + total, want, &got, nullptr)) {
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
    DWORD want = static_cast<DWORD>(count - total > 0x40000000 ? 0x40000000 : count - total);
    DWORD put = 0;
    if (!WriteFile(handle_of(handle_), buffer + total, want, &put, nullptr) || put == 0) {
      failed_ = true;
      break;
    }
    total += put;
  }
  return total;
}

int64_t File::size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_of(handle_), &size)) {
    return -1;
  }
  return static_cast<int64_t>(size.QuadPart);
}

bool File::seek(int64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(handle_of(handle_), distance, nullptr, FILE_BEGIN) != 0;
}

void File::advise_sequential_read() {
  // FILE_FLAG_SEQUENTIAL_SCAN at open gives the same advice.
}

int64_t File::copy_to(File& target, int64_t count) {
  // Windows has no copy between two open handles' positions: the caller's buffer moves it all.
  (void)target;
  (void)count;
  return 0;
}

bool File::stamp(FileStamp& stamp) const {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle_of(handle_), &information)) {
    return false;
  }
  const uint64_t written = (uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                           information.ftLastWriteTime.dwLowDateTime;
  stamp = FileStamp{
      static_cast<int64_t>((uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow),
      static_cast<int64_t>(written / 10000000), static_cast<int64_t>(written % 10000000)};
  return true;
}

bool File::identity(FileIdentity& id) const {
  return identity_of_handle(handle_of(handle_), id);
}

bool File::close() {
  HANDLE handle = handle_of(std::exchange(handle_, -1));
  const bool failed_before = std::exchange(failed_, false);
  return CloseHandle(handle) != 0 && !failed_before;
}

bool prepare_process() {
  // The files of a run are reached through handles of their own, which never take the place of
  // a missing standard stream, and Windows has no SIGPIPE or SIGXFSZ: nothing to prepare.
  return true;
}

bool write_console(ConsoleStream stream, std::string_view text) {
  // Through the C stream, whose text mode gives the console its carriage return plus line feed.
  std::FILE* file = stream == ConsoleStream::output ? stdout : stderr;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fflush(file) == 0 && written;
}

bool identity_of_path(const std::string& path, FileIdentity& id) {
  HANDLE handle = CreateFileW(system_path(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool known = identity_of_handle(handle, id);
  CloseHandle(handle);
  return known;
}

bool identity_of_standard_output(FileIdentity& id) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  return identity_of_handle(handle, id);
}

bool names_standard_output(const std::string& path) {
  FileIdentity path_id, output_id;
  return identity_of_path(path, path_id) && identity_of_standard_output(output_id) &&
         path_id == output_id;
}

std::string temporary_directory() {
  char directory[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof directory, directory);
  return length > 0 && length <= MAX_PATH ? std::string(directory, length) : std::string();
}

std::string replacement_target(const std::string& path) {
  return path;
}

bool rename_over(const std::string& from, const std::string& to) {
  return MoveFileExW(system_path(from).c_str(), system_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}

// Windows tells no more than that the file could not be made or moved.
void hold_signals_from_outside(bool) {}

NameRefusal last_name_refusal() {
  return NameRefusal::other;
}

bool flush_directory_of(const std::string& path) {
  // MoveFileEx with MOVEFILE_REPLACE_EXISTING is written through by NTFS's journal; there is no
  // directory to open and flush.
  (void)path;
  return true;
}

bool remove_file(const std::string& path) {
  return DeleteFileW(system_path(path).c_str()) != 0;
}

void remove_if_interrupted(const std::string& path) {
  // A console control handler runs on a thread of its own, while the file is still open here
  // and cannot be removed: Ctrl-C may leave it.
  (void)path;
}

bool is_symbolic_link(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool is_regular_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool open_failed_for_want_of_descriptors() {
  return GetLastError() == ERROR_TOO_MANY_OPEN_FILES;
}

bool nothing_at_path(const std::string& path) {
  if (GetFileAttributesW(system_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool names_follow_windows_rules() {
  return true;
}

bool console_writes_are_system_calls() {
  return true;
}

bool names_are_utf8() {
  return GetACP() == CP_UTF8;
}

}  // namespace platform
