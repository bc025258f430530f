#include "part_01_count.h"

bool write_count_field(const PartCountPlace& place, const std::string& field) {
  if (!place.part_written) {
    return false;
  }
  platform::File part = platform::File::open_for_rewriting(place.part_path);
  platform::FileIdentity opened_id;
  if (!part.is_open() || !part.identity(opened_id) || !(opened_id == place.part_id)) {
    return false;
  }
  // A part 01 that stopped before its count field holds no count to change: writing there
  // would only lengthen it.
  const int64_t length = static_cast<int64_t>(field.size());
  if (part.size() < static_cast<int64_t>(place.offset) + length) {
    return false;
  }
  const bool written =
      part.seek(static_cast<int64_t>(place.offset)) && part.write(field.data(), length) == length;
  return part.close() && written;
}
