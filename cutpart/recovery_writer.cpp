/*
 * Builds the recovery files of a split set in memory and puts them on disk in two stages. start
 * allocates one zeroed shard per recovery file; start_part and bytes_read then feed each part's
 * header and data through add, which folds them into all the shards at the running offset.
 * write_files, called once the last part has been fed, writes each shard with its header and
 * digests under a temporary name. put_in_place renames them, and the destructor removes what was
 * not renamed.
 */
#include "recovery_writer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/background_hasher.h"
#include "host/platform.h"
#include "host/sha256.h"
#include "run/console.h"
#include "run/run_messages.h"

namespace {

// Feeds `count` bytes to the digest of the whole file on the second thread and, when given, to
// the file's own digest here, and writes them. False when the write fell short.
bool write_and_hash(platform::File& file, const char* bytes, size_t count, Sha256* own,
                    Sha256& whole, BackgroundHasher& hasher) {
  // Pieces are capped at the hasher's buffer size. Each is copied because the second thread may
  // hash it after this loop has moved on, while the file's own digest and the write use the
  // caller's bytes directly.
  for (size_t done = 0; done < count;) {
    const size_t piece =
        count - done < BackgroundHasher::kBufferSize ? count - done : BackgroundHasher::kBufferSize;
    char* copy = hasher.free_buffer();
    std::memcpy(copy, bytes + done, piece);
    hasher.add(copy, piece, &whole);
    if (own != nullptr) {
      own->add(bytes + done, piece);
    }
    if (file.write(bytes + done, static_cast<int64_t>(piece)) != static_cast<int64_t>(piece)) {
      return false;
    }
    done += piece;
  }
  return true;
}

void print_digest_failed() {
  print_err(
      "Fatal error, the checksums of the recovery files could not be computed (the "
      "cryptographic library failed); split the file again.\n");
}

}  // namespace

RecoveryWriter::~RecoveryWriter() {
  for (const Written& file : written_) {
    if (!file.placed) {
      platform::remove_file(file.temporary_path);
    }
  }
}

bool RecoveryWriter::start(const std::string& stored_name, const PartSetName& set, int part_count,
                           int64_t part_size, int recovery_count) {
  header_.stored_name = stored_name;
  header_.part_count = part_count;
  header_.part_size = part_size;
  header_.recovery_count = recovery_count;
  set_ = set;
  const ErasureCodeResult made =
      make_erasure_code(part_count, recovery_count, static_cast<size_t>(part_size));
  code_ = made.code;
  // Keeps the total of all shards within size_t: with a 32-bit size_t and 99 files, a part size
  // above 43383508 bytes is refused. The division needs a recovery count of at least 1.
  const bool fits = static_cast<uint64_t>(part_size) <=
                    std::numeric_limits<size_t>::max() / static_cast<size_t>(recovery_count);
  bool allocated = made.refusal == ErasureCodeRefusal::none && fits;
  for (int index = 0; allocated && index < recovery_count; ++index) {
    // Zeros from the system: pages that no part reaches are never touched.
    shards_.emplace_back(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(part_size), 1)));
    allocated = shards_.back() != nullptr;
    shard_pointers_.push_back(shards_.back().get());
  }
  if (!allocated) {
    shards_.clear();
    print_err(
        "Fatal error, %d recovery files of %lld bytes need %lld bytes of memory, which the "
        "system refused; ask for fewer recovery files or give a smaller -filesize.\n",
        recovery_count, static_cast<long long>(part_size),
        static_cast<long long>(part_size * recovery_count));
  }
  return allocated;
}

// The header goes through add like data, so with a 40-byte header the part's first data byte lands
// at offset 40 of the shards.
void RecoveryWriter::start_part(int number, const std::string& header) {
  part_number_ = number;
  part_offset_ = 0;
  add(header.data(), header.size());
}

void RecoveryWriter::bytes_read(const char* bytes, size_t count) {
  add(bytes, count);
}

void RecoveryWriter::add(const char* bytes, size_t count) {
  (void)add_to_recovery(code_, part_number_ - 1, reinterpret_cast<const uint8_t*>(bytes), count,
                        static_cast<size_t>(part_offset_), shard_pointers_.data());
  part_offset_ += static_cast<int64_t>(count);
  // Updated at each call for the last part, so it ends as that part's full length, header
  // included; write_file stores it in every recovery header.
  if (part_number_ == header_.part_count) {
    last_part_length_ = part_offset_;
  }
}

bool RecoveryWriter::write_file(int index, const std::string& directory,
                                const std::vector<ListedFile>& part_digests, ListedFile& listed) {
  // The file is laid out as header, the digests of all parts in order, the shard, then a digest of
  // everything before it. The listed digest covers that trailing digest too.
  RecoveryHeader header = header_;
  header.index = index;
  header.last_part_size = last_part_length_;
  std::string head = build_recovery_header(header);
  for (const ListedFile& part : part_digests) {
    head.append(reinterpret_cast<const char*>(part.digest.data()), part.digest.size());
  }
  listed.name = recovery_file_name(set_, index);
  Written file{directory + listed.name + ".tmp", directory + listed.name, false};
  bool name_taken = false;
  platform::File out = platform::File::create_new_for_writing(file.temporary_path, name_taken);
  if (!out.is_open()) {
    print_open_for_output_failed(file.temporary_path);
    return false;
  }
  // Recorded only after the creation succeeded, so the destructor never removes a file that this
  // run did not create.
  written_.push_back(file);
  Sha256 own;
  Sha256 whole;
  Digest own_digest{};
  bool written;
  bool hashed;
  {
    BackgroundHasher hasher;
    written = write_and_hash(out, head.data(), head.size(), &own, whole, hasher) &&
              write_and_hash(out, reinterpret_cast<const char*>(shards_[index - 1].get()),
                             static_cast<size_t>(header.part_size), &own, whole, hasher);
    // Must be finished before it can be written as the trailer, which is passed with no own digest
    // because a digest cannot cover itself.
    hashed = own.finish(own_digest);
    written = written && write_and_hash(out, reinterpret_cast<const char*>(own_digest.data()),
                                        own_digest.size(), nullptr, whole, hasher);
    // The second thread may still be adding pieces to the whole-file digest, even after a failed
    // write; finishing it below has to wait for them.
    hasher.wait();
  }
  hashed = whole.finish(listed.digest) && hashed;
  // The close comes first in the expression so that it runs after a failed write as well, and its
  // own failure counts as one.
  written = out.close() && written;
  if (!written) {
    print_write_failed(file.temporary_path);
    return false;
  }
  if (!hashed) {
    print_digest_failed();
    return false;
  }
  return true;
}

bool RecoveryWriter::write_files(const std::string& list_path,
                                 const std::vector<ListedFile>& part_digests,
                                 std::vector<ListedFile>& listed) {
  const std::string directory = list_path.substr(0, last_component_start(list_path));
  for (int index = 1; index <= header_.recovery_count; ++index) {
    listed.push_back({});
    if (!write_file(index, directory, part_digests, listed.back())) {
      return false;
    }
    // Since shards are released as they are written, this can run only once per start, and no part
    // bytes may be added afterwards: the shard pointers still hold the old addresses.
    shards_[index - 1].reset();  // written: its memory is free for the next
  }
  return true;
}

bool RecoveryWriter::put_in_place() {
  for (Written& file : written_) {
    if (!platform::rename_over(file.temporary_path, file.path)) {
      print_write_failed(file.path);
      // If the second of three renames fails, the first file is removed by its final name, and the
      // destructor removes the other two by their temporary names.
      remove_placed();
      return false;
    }
    file.placed = true;
  }
  return true;
}

void RecoveryWriter::remove_placed() {
  for (Written& file : written_) {
    if (file.placed) {
      platform::remove_file(file.path);
      file.placed = false;
    }
  }
}
