/*
 * Loads a checksum list and judges SHA-256 digests of parts and of the rebuilt file against it.
 * load_set_checksums comes first, since the other functions look digests up in the SetChecksums it
 * fills. Digests then arrive in one of two ways: computed here by reading part files through a
 * PartHash, or handed in by the caller and gathered in PartVerdicts. Both ways end in a
 * PartVerdict, which print_part_refusal turns into a message. The checks on whole sets run from
 * the broadest cause to the narrowest, so a list belonging to something else is reported before
 * single parts are blamed.
 */
#include "set_verification.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "format/checksum_list.h"
#include "format/part_header.h"
#include "format/stored_name.h"
#include "host/background_hasher.h"
#include "run/console.h"
#include "run/run_messages.h"

namespace {

// The bytes of the list read at a time.
constexpr int64_t kListPieceSize = 65536;

// What reading the list came to, beyond what its text says.
enum class ListRead { read, read_failed, too_long };

// Reads the list a piece at a time into `reader`, at most one byte beyond the longest a list
// may be, so that its text is never held whole.
ListRead read_list_pieces(platform::File& list, ChecksumListReader& reader) {
  std::unique_ptr<char[]> piece(new char[static_cast<size_t>(kListPieceSize)]);
  int64_t total = 0;
  for (;;) {
    const int64_t got = list.read(piece.get(), kListPieceSize);
    if (got < 0) {
      return ListRead::read_failed;
    }
    if (got == 0) {
      return ListRead::read;
    }
    total += got;
    // Tested before the piece is added, so the reader never gets more than kMaxChecksumListLength
    // bytes. A list of exactly that length passes; one byte more is refused.
    if (total > static_cast<int64_t>(kMaxChecksumListLength)) {
      return ListRead::too_long;
    }
    reader.add(std::string_view(piece.get(), static_cast<size_t>(got)));
  }
}

// Compares a digest with the one listed, if any.
PartVerdict verdict_of_listed(const Digest* listed, const Digest& digest) {
  // Kept apart from a differing digest because the remedy differs: the list must be copied again,
  // not the part.
  if (listed == nullptr) {
    return PartVerdict::not_listed;
  }
  return *listed == digest ? PartVerdict::matches : PartVerdict::differs;
}

void print_list_damaged(const std::string& list_path) {
  print_err("Fatal error, the checksum list %s is damaged; copy it again from the set.\n",
            list_path.c_str());
}

// What hashing one part came to.
enum class PartHashing { done, read_failed, library_failed };

// The state of one part being hashed: the file is read from its start, piece by piece.
struct PartHash {
  const PartToCheck* part = nullptr;
  Sha256 sha;
  // Set by the first read, which is also what rewinds the file.
  bool started = false;
  // Set at the end of the file and on a failed read alike, so loops stop on this alone; `result`
  // tells the two apart.
  bool ended = false;
  PartHashing result = PartHashing::done;
  Digest digest{};
};

// Reads the next piece of the part into `buffer` (of `size` bytes). Returns the bytes read; 0
// marks the part ended, -1 marks it failed.
int64_t read_next_piece(PartHash& hash, char* buffer, size_t size) {
  if (!hash.started) {
    hash.started = true;
    // The file may have been left at any position, and the listed checksum covers the whole part,
    // so reading must restart at byte 0.
    if (!hash.part->file->seek(0)) {
      hash.result = PartHashing::read_failed;
      hash.ended = true;
      return -1;
    }
  }
  const int64_t got = hash.part->file->read(buffer, static_cast<int64_t>(size));
  if (got < 0) {
    hash.result = PartHashing::read_failed;
  }
  // Only a read that gives nothing ends a part, so a part holding one short piece still takes two
  // calls: one for the data, one that returns 0.
  hash.ended = got <= 0;
  return got;
}

// Hashes the next piece of the part on this thread.
void hash_next_piece_here(PartHash& hash, char* buffer) {
  const int64_t got = read_next_piece(hash, buffer, BackgroundHasher::kBufferSize);
  if (got > 0) {
    hash.sha.add(buffer, static_cast<size_t>(got));
  }
}

// Reads the next piece of the part and hands it to the second thread.
void hash_next_piece_there(PartHash& hash, BackgroundHasher& hasher) {
  char* buffer = hasher.free_buffer();
  const int64_t got = read_next_piece(hash, buffer, BackgroundHasher::kBufferSize);
  // The buffer goes back to the hasher even when nothing was read, with length 0, so each
  // free_buffer is paired with one add.
  hasher.add(buffer, got > 0 ? static_cast<size_t>(got) : 0, &hash.sha);
}

// Closes the hash once all its pieces are added. After a failed read the digest is not computed,
// so read_failed stands and is not replaced by library_failed.
void finish_hash(PartHash& hash) {
  if (hash.result == PartHashing::done && !hash.sha.finish(hash.digest)) {
    hash.result = PartHashing::library_failed;
  }
}

// Compares a hashed part with its line in the list.
PartVerdict verdict_of(const SetChecksums& checksums, const PartHash& hash) {
  // The digest means something only when the result is done, so failures are returned before the
  // list is consulted.
  switch (hash.result) {
    case PartHashing::read_failed:
      return PartVerdict::read_failed;
    case PartHashing::library_failed:
      return PartVerdict::library_failed;
    case PartHashing::done:
      break;
  }
  return verdict_for_digest(checksums, hash.part->name, hash.digest);
}

}  // namespace

// True covers both a list that was read and no list at all; callers tell them apart by
// `checksums.found`. The path is set in either case.
bool load_set_checksums(const std::string& directory, const PartSetName& set,
                        SetChecksums& checksums) {
  checksums.path = directory + checksum_list_name(set);
  platform::File list = platform::File::open_for_reading(checksums.path);
  // A file that cannot be opened counts as found unless the host reports that nothing is there.
  // Otherwise an unreadable list would be taken for a missing one and the set joined unchecked.
  checksums.found = list.is_open() || !platform::nothing_at_path(checksums.path);
  if (!checksums.found) {
    return true;
  }
  if (!list.is_open()) {
    print_open_for_input_failed(checksums.path);
    return false;
  }
  ChecksumListReader reader(set, checksums.entries);
  switch (read_list_pieces(list, reader)) {
    case ListRead::read:
      break;
    case ListRead::read_failed:
      print_read_failed(checksums.path);
      return false;
    case ListRead::too_long:
      print_list_damaged(checksums.path);
      return false;
  }
  switch (reader.finish()) {
    case ChecksumListReading::ok:
      return true;
    case ChecksumListReading::byte_order_mark:
      print_err(
          "Fatal error, the checksum list %s begins with a byte-order mark (an editor saved it "
          "so), which sha256sum does not read either; save it as plain text without the mark, or "
          "copy it again from the set.\n",
          checksums.path.c_str());
      return false;
    case ChecksumListReading::not_ours:
      print_err(
          "Fatal error, %s is not a checksum list written by cutpart; move it away to use the "
          "set without it.\n",
          checksums.path.c_str());
      return false;
    case ChecksumListReading::damaged:
      print_list_damaged(checksums.path);
      return false;
  }
  return false;
}

PartVerdict verdict_for_digest(const SetChecksums& checksums, const std::string& name,
                               const Digest& digest) {
  return verdict_of_listed(find_listed(checksums.entries, name), digest);
}

PartVerdict verdict_for_part(const SetChecksums& checksums, int number, const Digest& digest) {
  return verdict_of_listed(find_listed_part(checksums.entries, number), digest);
}

// Needs an open file in `part`, since it is read here through its pointer.
PartVerdict check_part_checksum(const SetChecksums& checksums, const PartToCheck& part) {
  std::unique_ptr<char[]> buffer(new char[BackgroundHasher::kBufferSize]);
  PartHash hash;
  hash.part = &part;
  while (!hash.ended) {
    hash_next_piece_here(hash, buffer.get());
  }
  finish_hash(hash);
  return verdict_of(checksums, hash);
}

void print_part_refusal(const SetChecksums& checksums, const PartToCheck& part,
                        PartVerdict verdict) {
  switch (verdict) {
    case PartVerdict::matches:
      return;
    case PartVerdict::not_listed:
      print_err(
          "Fatal error, part %s is not in the checksum list %s; copy the list again from the "
          "set.\n",
          part.path.c_str(), checksums.path.c_str());
      return;
    case PartVerdict::differs:
      print_err(
          "Fatal error, part %s does not match its checksum in %s; copy that part again from "
          "the set.\n",
          part.path.c_str(), checksums.path.c_str());
      return;
    case PartVerdict::read_failed:
      print_read_failed(part.path);
      return;
    case PartVerdict::library_failed:
      print_hashing_failed(part.path);
      return;
  }
}

void print_hashing_failed(const std::string& path) {
  print_err(
      "Fatal error, the checksum of %s could not be computed (the cryptographic library "
      "failed); try again.\n",
      path.c_str());
}

bool parts_match_checksums(const SetChecksums& checksums, const std::vector<PartToCheck>& parts) {
  std::vector<std::unique_ptr<PartHash>> hashes;
  for (const PartToCheck& part : parts) {
    hashes.emplace_back(new PartHash);
    // Points into the caller's vector, which must stay unchanged until this function returns.
    hashes.back()->part = &part;
  }
  // Two lanes: the parts at even places are hashed here, those at odd places on the second
  // thread, a piece of each in turn, so that both processors hash while this thread reads.
  {
    BackgroundHasher hasher;
    std::unique_ptr<char[]> buffer(new char[BackgroundHasher::kBufferSize]);
    size_t here = 0;
    // With five parts, this thread takes places 0, 2 and 4 and the second takes 1 and 3. With a
    // single part the second lane starts past the end and stays idle.
    size_t there = 1;
    while (here < hashes.size() || there < hashes.size()) {
      // The second thread is given its piece first, so it can hash while this thread reads and
      // hashes its own.
      if (there < hashes.size()) {
        hash_next_piece_there(*hashes[there], hasher);
        there += hashes[there]->ended ? 2 : 0;
      }
      if (here < hashes.size()) {
        hash_next_piece_here(*hashes[here], buffer.get());
        here += hashes[here]->ended ? 2 : 0;
      }
    }
    // The second thread may still be adding pieces to a hash, so every hash must wait for this
    // before it is finished below.
    hasher.wait();
  }
  // Judged in set order, not in the order the lanes ended, so the refusal printed is that of the
  // earliest bad part.
  for (const std::unique_ptr<PartHash>& hash : hashes) {
    finish_hash(*hash);
    const PartVerdict verdict = verdict_of(checksums, *hash);
    if (verdict != PartVerdict::matches) {
      print_part_refusal(checksums, *hash->part, verdict);
      return false;
    }
  }
  return true;
}

namespace {

// True when `name` is the file name of a part of the set, whatever its number.
bool names_a_part(const PartSetName& set, const std::string& name) {
  // Composes every possible part name in turn, which is slow for a large kMaxParts; it is called
  // only once the list is already to be refused.
  for (int number = 1; number <= kMaxParts; ++number) {
    if (name == part_file_name(set, static_cast<int16_t>(number))) {
      return true;
    }
  }
  return false;
}

// Requires that the list was found before the last digest was added: at() reads judged verdicts
// only, while size() also counts digests still kept.
bool any_part_matches(const PartVerdicts& verdicts) {
  for (size_t index = 0; index < verdicts.size(); ++index) {
    if (verdicts.at(index) == PartVerdict::matches) {
      return true;
    }
  }
  return false;
}

}  // namespace

// A line for the stored name anywhere in the list is enough. Failing that, the last line decides
// the message: none, or a part's name such as LETTER03.spt, suggests a list cut short, while any
// other name is taken as the file another set rebuilds.
bool list_is_of_this_set(const SetChecksums& checksums, const SetForList& set) {
  if (find_listed(checksums.entries, set.stored_name) != nullptr) {
    return true;
  }
  const std::optional<ListEntry>& last = checksums.entries.last_line;
  if (!last || names_a_part(set.set, last->name)) {
    print_err(
        "Fatal error, the checksum list %s has no line for the rebuilt file %s; copy the list "
        "again from the set.\n",
        checksums.path.c_str(), set.shown_stored_name.c_str());
    return false;
  }
  print_err(
      "Fatal error, the checksum list %s is not this set's: it rebuilds %s, and %s rebuilds %s; "
      "move the list away to join the set without it.\n",
      checksums.path.c_str(), printable_name(last->name).c_str(), set.first_part_path.c_str(),
      set.shown_stored_name.c_str());
  return false;
}

// A part's number is its place in the order of calls, so parts must be added in sequence without
// gaps. If parts 1 and 2 were kept and the list is found at part 3, the loop judges 1 and 2, and
// the last line judges 3.
void PartVerdicts::add(const SetChecksums& checksums, const Digest& digest) {
  if (!checksums.found) {
    kept_.push_back(digest);
    return;
  }
  for (const Digest& kept : kept_) {
    judged_.push_back(verdict_for_part(checksums, static_cast<int>(judged_.size()) + 1, kept));
  }
  // Assigning a new vector releases the memory, which clear() would not. Emptying it also stops
  // size() from counting these parts twice and the next call from judging them again.
  kept_ = std::vector<Digest>();
  judged_.push_back(verdict_for_part(checksums, static_cast<int>(judged_.size()) + 1, digest));
}

bool some_part_matches_list(const SetChecksums& checksums, const SetForList& set,
                            const PartVerdicts& verdicts) {
  // With a single part, a mismatch could as well mean a damaged part as a foreign list, so it is
  // left to the part's own verdict.
  if (verdicts.size() < 2 || any_part_matches(verdicts)) {
    return true;
  }
  print_err(
      "Fatal error, no part of the set matches the checksum list %s: it is from another split "
      "of %s; move the list away to join the set without it.\n",
      checksums.path.c_str(), set.shown_stored_name.c_str());
  return false;
}

bool written_set_matches(const SetChecksums& checksums, const SetForList& set,
                         const PartAt& part_at, const PartVerdicts& verdicts,
                         const Digest& rebuilt) {
  if (!some_part_matches_list(checksums, set, verdicts)) {
    return false;
  }
  bool every_part_matches = true;
  // Runs through all the parts without stopping: if parts 2 and 5 differ, both are printed, so the
  // user can copy them in one go.
  for (size_t index = 0; index < verdicts.size(); ++index) {
    const PartVerdict verdict = verdicts.at(index);
    if (verdict != PartVerdict::matches) {
      print_part_refusal(checksums, part_at(index), verdict);
    }
    every_part_matches = every_part_matches && verdict == PartVerdict::matches;
  }
  // The rebuilt file is judged only when every part matches, because its refusal says that they
  // do.
  return every_part_matches && rebuilt_file_matches(checksums, set, rebuilt);
}

bool rebuilt_file_matches(const SetChecksums& checksums, const SetForList& set,
                          const Digest& rebuilt) {
  if (verdict_for_digest(checksums, set.stored_name, rebuilt) == PartVerdict::matches) {
    return true;
  }
  print_err(
      "Fatal error, the rebuilt file %s does not match its checksum in %s, although every part "
      "does; copy the list again from the set and join again.\n",
      set.shown_stored_name.c_str(), checksums.path.c_str());
  return false;
}
