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

}  // namespace

// Checks the part `part_name` of the set whose part 01 is `first_part`, whose SHA-256 digest the
// page computed (32 bytes at `digest`), against the set's list. Prints the joiner's refusal of
// a part that does not match. Returns the verdict (0 matches, 1 not listed, 2 differs), or
// kNoChecksumList, or kChecksumListRefused.
WEB_EXPORT(web_check_part)
int32_t web_check_part(const char* first_part, int32_t first_length, const char* part_name,
                       int32_t name_length, const uint8_t* digest) {
  const FirstPartPath first =
      decompose_first_part_path(std::string(first_part, static_cast<size_t>(first_length)));
  SetChecksums checksums;
  if (!load_set_checksums(first.directory_prefix, first.set, checksums)) {
    return kChecksumListRefused;
  }
  if (!checksums.found) {
    return kNoChecksumList;
  }
  const std::string name(part_name, static_cast<size_t>(name_length));
  Digest computed;
  std::memcpy(computed.data(), digest, kDigestSize);
  const PartVerdict verdict = verdict_for_digest(checksums, name, computed);
  print_part_refusal(checksums, PartToCheck{nullptr, name, name}, verdict);
  return verdict_number(verdict);
}
