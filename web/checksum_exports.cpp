// What the page calls to check the parts of a set against its checksum list. The list is found
// beside part 01, read and judged by the joiner's own code, which prints its refusals in its own
// words; the digest of each part comes from the page (the browser's Web Crypto), since the
// parts' data never pass through the module.
#include <cstdint>
#include <cstring>
#include <string>

#include "export_answers.h"
#include "format/part_names.h"
#include "host/sha256.h"
#include "set_verification.h"
#include "web_export.h"

namespace {

int32_t verdict_number(PartVerdict verdict) {
  return static_cast<int32_t>(verdict);
}

// The list that web_load_checksum_list read, for the checks of the parts that follow.
SetChecksums& loaded_list() {
  static SetChecksums list;
  return list;
}

}  // namespace

// Reads the checksum list beside part 01 (`first_part`) for web_check_part: 0 when there is
// one that can be used, kNoChecksumList, or kChecksumListRefused (the joiner's refusal is
// printed).
WEB_EXPORT(web_load_checksum_list)
int32_t web_load_checksum_list(const char* first_part, int32_t first_length) {
  const FirstPartPath first =
      decompose_first_part_path(std::string(first_part, static_cast<size_t>(first_length)));
  SetChecksums& checksums = loaded_list();
  checksums = SetChecksums();
  if (!load_set_checksums(first.directory_prefix, first.set, checksums)) {
    return kChecksumListRefused;
  }
  return checksums.found ? 0 : kNoChecksumList;
}

// Checks the part `part_name`, whose SHA-256 digest the page computed (`digest_length` bytes at
// `digest`, 32 for SHA-256), against the list that web_load_checksum_list read. Prints the
// joiner's refusal of a part that does not match. Returns the verdict (PartVerdict).
WEB_EXPORT(web_check_part)
int32_t web_check_part(const char* part_name, int32_t name_length, const uint8_t* digest,
                       int32_t digest_length) {
  if (digest_length != static_cast<int32_t>(kDigestSize)) {
    return verdict_number(PartVerdict::library_failed);
  }
  const std::string name(part_name, static_cast<size_t>(name_length));
  Digest computed;
  std::memcpy(computed.data(), digest, kDigestSize);
  const PartVerdict verdict = verdict_for_digest(loaded_list(), name, computed);
  print_part_refusal(loaded_list(), PartToCheck{nullptr, name, name}, verdict);
  return verdict_number(verdict);
}
