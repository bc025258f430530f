#include "split_run.h"

#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "part_header.h"
#include "part_layout.h"
#include "part_names.h"
#include "path_prompt.h"
#include "platform.h"
#include "run_messages.h"

namespace {

struct PartSetNames {
  std::string base_name;
  std::string source_extension;
  std::string part_extension;
  std::string name_field() const { return base_name + source_extension; }
};

PartSetNames names_for_source(const std::string& source_path) {
  SourceName source = decompose_source_name(source_path);
  return {cut_base_name(source.base_name, platform::names_are_utf8()), source.source_extension,
          source.part_extension};
}

// The refusal of a source that needs more than 99 parts, with the -filesize that fits it, or,
// when none does, the size of the largest set.
void print_too_many_parts(const std::string& source_path, int64_t part_count,
                          const std::string& name_field, int64_t source_size) {
  const int32_t file_size = smallest_file_size_that_fits(source_size, name_field);
  if (file_size > 0) {
    print_err(
        "Fatal error, %s would need %lld parts, more than the 99 a set can hold; give "
        "-filesize %ld or more.\n",
        source_path.c_str(), static_cast<long long>(part_count), static_cast<long>(file_size));
    return;
  }
  const int64_t largest = largest_source_in_one_set(int64_t{kLargestFileSizeK} * 1024, name_field);
  print_err(
      "Fatal error, %s would need %lld parts, more than the 99 a set can hold, and it is larger "
      "than the largest set can hold (%lld bytes, at -filesize %ld); compress it or divide it "
      "into smaller files first.\n",
      source_path.c_str(), static_cast<long long>(part_count), static_cast<long long>(largest),
      static_cast<long>(kLargestFileSizeK));
}

// Checks that the set can be written and joined back, and works out its part count. Prints the
// refusal and returns 0 when it cannot.
int count_parts_or_refuse(const SplitSettings& settings, const std::string& name_field,
                          int64_t source_size) {
  const PartSetPlan plan = plan_part_set(source_size, settings.part_size, name_field);
  switch (plan.refusal) {
    case PartSetRefusal::none:
      return static_cast<int>(plan.part_count);
    case PartSetRefusal::name_not_storable:
      print_err(
          "Fatal error, the name %s cannot be stored in a part header (it holds '=' or '|'); "
          "rename the file and split it again.\n",
          name_field.c_str());
      return 0;
    case PartSetRefusal::no_room_for_data:
      print_err(
          "Fatal error, a file size of %ld bytes leaves no room for data; give -filesize a "
          "value from 1 to 32767.\n",
          static_cast<long>(settings.part_size));
      return 0;
    case PartSetRefusal::too_many_parts:
      print_too_many_parts(settings.source_path, plan.part_count, name_field, source_size);
      return 0;
    case PartSetRefusal::header_too_long:
      print_err(
          "Fatal error, the name %s is too long for a part header; rename the file to a "
          "shorter name and split it again.\n",
          name_field.c_str());
      return 0;
  }
  return 0;
}

// A part file of this run, or one that stands at a part's path.
struct KnownPart {
  std::string path;
  platform::FileIdentity id;
};

// Prints the refusal of a part path that names the source, or a part named before it (by file
// identity, so a link counts); returns false when it names neither. `found` tells whether a
// file stands at the path, `id` which one.
bool refuse_clashing_part(const std::string& part_path, bool found,
                          const platform::FileIdentity& id, const platform::FileIdentity& source_id,
                          const std::vector<KnownPart>& earlier_parts) {
  if (!found) {
    return false;
  }
  if (id == source_id) {
    print_err(
        "Fatal error, part file %s would overwrite the file being split; rename the file or "
        "write the parts elsewhere with -path.\n",
        part_path.c_str());
    return true;
  }
  for (const KnownPart& earlier : earlier_parts) {
    if (earlier.id == id) {
      print_err(
          "Fatal error, part files %s and %s are one file (a link joins the names); remove "
          "the link or write the parts elsewhere.\n",
          earlier.path.c_str(), part_path.c_str());
      return true;
    }
  }
  return false;
}

// Before a run that asks no questions writes its first part: checks every part path of the set
// against the source and against each other, so that a refusal leaves every file as it was.
// Prints the refusal and returns false on a clash.
bool part_paths_are_free(const SplitSettings& settings, const PartSetNames& names, int part_count,
                         const platform::FileIdentity& source_id) {
  std::vector<KnownPart> standing;
  for (int number = 1; number <= part_count; ++number) {
    const std::string part_path =
        compose_part_path(settings.output_directory, names.base_name,
                          two_digit_number(static_cast<int16_t>(number)), names.part_extension);
    platform::FileIdentity id;
    const bool found = platform::identity_of_path(part_path, id);
    if (refuse_clashing_part(part_path, found, id, source_id, standing)) {
      return false;
    }
    if (found) {
      standing.push_back({part_path, id});
    }
  }
  return true;
}

// How copying the data of a part ended.
enum class PartCopy { complete, source_unreadable, part_incomplete };

// Copies `count` bytes from the source to the part through the transfer buffer.
PartCopy copy_through_buffer(platform::File& source, platform::File& part, char* buffer,
                             int64_t count, int64_t& data_copied) {
  while (count > 0) {
    const int64_t chunk = count < kTransferBufferSize ? count : kTransferBufferSize;
    const int64_t got = source.read(buffer, chunk);
    if (got < 0) {
      return PartCopy::source_unreadable;
    }
    if (got < chunk) {
      // The source ended early (it shrank during the run): the part cannot be completed.
      if (got > 0) {
        data_copied += part.write(buffer, got);
      }
      return PartCopy::part_incomplete;
    }
    if (part.write(buffer, got) < got) {
      return PartCopy::part_incomplete;
    }
    data_copied += got;
    count -= got;
  }
  return PartCopy::complete;
}

// Copies `count` bytes from the source to the part: as many as the host copies by itself, then
// the rest through the transfer buffer, which meets any failure of the host's copy again and
// reports it.
PartCopy copy_to_part(platform::File& source, platform::File& part, char* buffer, int64_t count,
                      int64_t& data_copied) {
  const int64_t moved = source.copy_to(part, count);
  data_copied += moved;
  return copy_through_buffer(source, part, buffer, count - moved, data_copied);
}

// Writes the header and the data of one part, closes it, and prints the failure if there is
// one. False when the part was not written in full.
bool write_part(platform::File& part, const std::string& part_path, const std::string& header,
                int64_t part_size, platform::File& source, const std::string& source_path,
                char* buffer, int64_t& data_copied) {
  const int64_t header_length = static_cast<int64_t>(header.size());
  const PartCopy copy =
      part.write(header.data(), header_length) == header_length
          ? copy_to_part(source, part, buffer, part_size - header_length, data_copied)
          : PartCopy::part_incomplete;
  const bool closed = part.close();
  if (copy == PartCopy::source_unreadable) {
    print_read_failed(source_path);
    return false;
  }
  if (copy != PartCopy::complete || !closed) {
    print_write_failed(part_path);
    return false;
  }
  return true;
}

// The summary and the closing hint, which tell that the split succeeded. A run that cannot show
// them says so, since without them the parts would pass for a failed run's.
void print_summary(int64_t bytes_written, int part_count, const PartSetNames& names) {
  if (print_err("%lld bytes written to %d %s.\n", static_cast<long long>(bytes_written), part_count,
                "files") &&
      print_err("Use : sewpart %s01%s \nto restore file.\n", names.base_name.c_str(),
                names.part_extension.c_str())) {
    return;
  }
  print_err(
      "Fatal error, the summary could not be written to standard error; the %d parts are "
      "complete: check them with sewpart -info %s01%s\n",
      part_count, names.base_name.c_str(), names.part_extension.c_str());
}

}  // namespace

int run_split(const SplitSettings& settings) {
  const PartSetNames names = names_for_source(settings.source_path);

  platform::File source = platform::File::open_for_reading(settings.source_path);
  if (!source.is_open()) {
    print_open_for_input_failed(settings.source_path);
    return 1;
  }
  print_out("Using file size of %ld bytes.\n", static_cast<long>(settings.part_size));

  const int64_t source_size = source.size();
  if (source_size < 0) {
    print_open_for_input_failed(settings.source_path);
    return 1;
  }
  if (source_size <= settings.part_size) {
    print_err("No need to split file.\n");
    return 0;
  }

  std::unique_ptr<char[]> buffer = allocate_transfer_buffer();
  if (!buffer) {
    return 1;
  }

  const std::string name_field = names.name_field();
  const int part_count = count_parts_or_refuse(settings, name_field, source_size);
  if (part_count == 0) {
    return 1;
  }
  const std::string first_header = build_first_part_header(name_field, part_count);

  platform::FileIdentity source_id;
  if (!source.identity(source_id)) {
    print_open_for_input_failed(settings.source_path);
    return 1;
  }
  if (!settings.interactive && !part_paths_are_free(settings, names, part_count, source_id)) {
    return 1;
  }
  source.advise_sequential_read();

  std::string output_directory = settings.output_directory;
  int64_t part_size = settings.part_size;
  int64_t data_copied = 0;
  int64_t bytes_written = 0;
  int16_t part_number = 0;
  std::vector<KnownPart> written;
  while (source_size - data_copied > 0) {
    ++part_number;
    const std::string two_digits = two_digit_number(part_number);
    if (settings.interactive &&
        !ask_part_directory(names.base_name, two_digits, names.part_extension, output_directory)) {
      print_no_answer(names.base_name, two_digits, names.part_extension);
      return 1;
    }
    const std::string part_path =
        compose_part_path(output_directory, names.base_name, two_digits, names.part_extension);
    // Checked again as each part comes: an interactive run knows its paths only now, and a
    // link that pointed nowhere before the run may name a part written since.
    platform::FileIdentity standing_id;
    const bool standing = platform::identity_of_path(part_path, standing_id);
    if (refuse_clashing_part(part_path, standing, standing_id, source_id, written)) {
      return 1;
    }
    platform::File part = platform::File::create_part_for_writing(part_path);
    if (!part.is_open()) {
      print_open_for_output_failed(part_path);
      return 1;
    }
    platform::FileIdentity part_id;
    if (part.identity(part_id)) {
      written.push_back({part_path, part_id});
    }
    print_out("Writing data to %s\n", part_path.c_str());

    const std::string header =
        part_number == 1 ? first_header : build_continuation_header(name_field, two_digits);
    const int64_t remaining = source_size - data_copied;
    if (remaining + static_cast<int64_t>(header.size()) < part_size) {
      part_size = remaining + static_cast<int64_t>(header.size());
    }
    if (!write_part(part, part_path, header, part_size, source, settings.source_path, buffer.get(),
                    data_copied)) {
      return 1;
    }
    bytes_written += part_size;
  }
  source.close();
  buffer.reset();

  print_summary(bytes_written, part_number, names);
  return 1;
}
