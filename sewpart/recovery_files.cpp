/*
 * Tries each recovery file name of a set in turn and collects those that check whole. A file is
 * read twice: first its start, whose header gives the layout, then all of it, hashed against the
 * digest at its end while the parts' digests are picked out of the same pieces. FileReading
 * carries the outcome to read_recovery_files, where damage costs one file but a failed open or
 * read ends the search. same_set then lets a caller sort the intact files by set.
 */
#include "recovery_files.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/background_hasher.h"
#include "host/platform.h"
#include "host/sha256.h"
#include "run/run_messages.h"

namespace {

// Reads the start of a recovery file, as much as its longest header line. False when it
// cannot be read.
bool read_start(platform::File& file, std::string& start) {
  char bytes[kMaxRecoveryHeaderLength];
  const int64_t got = file.read(bytes, static_cast<int64_t>(sizeof bytes));
  if (got < 0) {
    return false;
  }
  start.assign(bytes, static_cast<size_t>(got));
  return true;
}

void print_not_used(platform::ConsoleStream progress, const std::string& path, const char* reason) {
  print_progress(progress, "Recovery file %s %s; it is not used\n", path.c_str(), reason);
}

// What reading a recovery file came to.
enum class FileReading { intact, damaged, open_failed, read_failed };

// Reads the header of the file at `path` into `file`.
FileReading read_recovery_file_header(const std::string& path, RecoveryFile& file) {
  file.path = path;
  platform::File opened = platform::File::open_for_reading(path);
  std::string start;
  size_t header_length = 0;
  if (!opened.is_open()) {
    return FileReading::open_failed;
  }
  if (!read_start(opened, start)) {
    return FileReading::read_failed;
  }
  if (read_recovery_header(start, file.header, header_length) != RecoveryHeaderReading::ok) {
    return FileReading::damaged;
  }
  // Filled only once the header has read; read_recovery_files takes a nonzero file_length as the
  // sign of that when it words the damage.
  file.layout = recovery_layout(file.header, header_length);
  return FileReading::intact;
}

// Reads the file whole: its own digest (the last bytes) against the digest of everything
// before it, and its copy of the parts' digests.
FileReading read_whole(RecoveryFile& file) {
  platform::File opened = platform::File::open_for_reading(file.path);
  if (!opened.is_open()) {
    return FileReading::open_failed;
  }
  const int64_t size = opened.size();
  if (size < 0) {
    return FileReading::read_failed;
  }
  // A file cut short or with bytes added is damaged without being hashed. Past this check the
  // length is known to fit, so a short read below counts as a failed read, not as damage.
  if (size != file.layout.file_length) {
    return FileReading::damaged;
  }
  opened.advise_sequential_read();
  Sha256 sha;
  std::string digests;
  Digest own{};
  {
    // The hasher is given the address of sha, which is declared outside this block so that it
    // outlives the hasher on the early returns too.
    BackgroundHasher hasher;
    for (int64_t done = 0; done < file.layout.own_digest;) {
      const int64_t piece = std::min<int64_t>(file.layout.own_digest - done,
                                              static_cast<int64_t>(BackgroundHasher::kBufferSize));
      char* buffer = hasher.free_buffer();
      const int64_t got = opened.read(buffer, piece);
      hasher.add(buffer, got > 0 ? static_cast<size_t>(got) : 0, &sha);
      if (got != piece) {
        return FileReading::read_failed;
      }
      const int64_t digests_end = file.layout.payload;
      if (done < digests_end) {
        // The digests may straddle pieces, so each piece gives its overlap with them. With digests
        // at bytes 100 to 164 and pieces of 120, the first gives bytes 100 to 119 and the second,
        // where from is raised from -20 to 0, its first 44: 64 in all.
        const int64_t from = std::max<int64_t>(file.layout.part_digests - done, 0);
        const int64_t to = std::min<int64_t>(digests_end - done, piece);
        if (from < to) {
          digests.append(buffer + from, static_cast<size_t>(to - from));
        }
      }
      done += piece;
    }
    // The loop stopped at own_digest, so this read goes on from there without a seek, and the
    // digest stays out of its own hash.
    if (opened.read(reinterpret_cast<char*>(own.data()), static_cast<int64_t>(own.size())) !=
        static_cast<int64_t>(own.size())) {
      return FileReading::read_failed;
    }
    // The pieces are hashed in the background; sha must have them all before finish() is called on
    // it.
    hasher.wait();
  }
  Digest computed{};
  if (!sha.finish(computed) || !(computed == own)) {
    return FileReading::damaged;
  }
  take_part_digests(digests, file);
  return FileReading::intact;
}

}  // namespace

bool read_recovery_files(const std::string& directory, const PartSetName& set,
                         platform::ConsoleStream progress, std::vector<RecoveryFile>& intact) {
  for (int index = 1; index <= kMaxRecoveryFiles; ++index) {
    const std::string path = directory + recovery_file_name(set, index);
    // A gap does not end the search: with the second file gone, the third is still tried.
    if (platform::nothing_at_path(path)) {
      continue;
    }
    RecoveryFile file;
    FileReading reading = read_recovery_file_header(path, file);
    if (reading == FileReading::intact) {
      reading = read_whole(file);
    }
    switch (reading) {
      case FileReading::open_failed:
        print_open_for_input_failed(path);
        return false;
      case FileReading::read_failed:
        print_read_failed(path);
        return false;
      case FileReading::damaged:
        print_damaged_recovery_file(progress, path, file.layout.file_length != 0);
        continue;
      case FileReading::intact:
        // Added behind whatever the vector already holds; it is not cleared first, and after a
        // false return it keeps the files found so far.
        intact.push_back(file);
        break;
    }
  }
  return true;
}

void take_part_digests(std::string_view digests, RecoveryFile& file) {
  file.part_digests.resize(static_cast<size_t>(file.header.part_count));
  for (size_t index = 0; index < file.part_digests.size(); ++index) {
    // The lengths are not compared here: the caller must pass at least part_count digests, laid
    // end to end. The third is copied from byte 64.
    std::memcpy(file.part_digests[index].data(), digests.data() + index * kDigestSize, kDigestSize);
  }
}

void print_damaged_recovery_file(platform::ConsoleStream progress, const std::string& path,
                                 bool header_reads) {
  print_not_used(progress, path,
                 header_reads ? "is damaged (its checksum does not match)"
                              : "is damaged (its header does not read)");
}

bool same_set(const RecoveryFile& a, const RecoveryFile& b) {
  // Headers alone could agree for two splits of different data under one name and size; the parts'
  // digests tell them apart.
  return same_recovery_set(a.header, b.header) && a.part_digests == b.part_digests;
}

void print_of_another_set(platform::ConsoleStream progress, const RecoveryFile& file) {
  print_not_used(progress, file.path, "belongs to another set");
}
