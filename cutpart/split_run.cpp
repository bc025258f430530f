#include "split_run.h"

#include <memory>
#include <string>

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

// Copies `count` bytes from the source to the part through the transfer buffer. False when a
// chunk does not reach the part in full.
bool copy_through_buffer(platform::File& source, platform::File& part, char* buffer, int64_t count,
                         int64_t& data_copied) {
  while (count > 0) {
    const int64_t chunk = count < kTransferBufferSize ? count : kTransferBufferSize;
    const int64_t got = source.read(buffer, chunk);
    if (got < chunk) {
      // The source ended early or could not be read: the part cannot be completed.
      if (got > 0) {
        data_copied += part.write(buffer, got);
      }
      return false;
    }
    if (part.write(buffer, got) < got) {
      return false;
    }
    data_copied += got;
    count -= got;
  }
  return true;
}

// Copies `count` bytes from the source to the part: as many as the host copies by itself, then
// the rest through the transfer buffer, which meets any failure of the host's copy again and
// reports it. False when the part cannot be completed.
bool copy_to_part(platform::File& source, platform::File& part, char* buffer, int64_t count,
                  int64_t& data_copied) {
  const int64_t moved = source.copy_to(part, count);
  data_copied += moved;
  return copy_through_buffer(source, part, buffer, count - moved, data_copied);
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
  const bool source_id_known = source.identity(source_id);
  source.advise_sequential_read();

  std::string output_directory = settings.output_directory;
  int64_t part_size = settings.part_size;
  int64_t data_copied = 0;
  int64_t bytes_written = 0;
  int16_t part_number = 0;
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
    if (source_id_known && platform::path_names_file(part_path, source_id)) {
      print_err(
          "Fatal error, part file %s would overwrite the file being split; rename the file or "
          "write the parts elsewhere with -path.\n",
          part_path.c_str());
      return 1;
    }
    platform::File part = platform::File::create_for_writing(part_path);
    if (!part.is_open()) {
      print_open_for_output_failed(part_path);
      return 1;
    }
    print_out("Writing data to %s\n", part_path.c_str());

    const std::string header =
        part_number == 1 ? first_header : build_continuation_header(name_field, two_digits);
    const int64_t header_length = static_cast<int64_t>(header.size());
    const int64_t remaining = source_size - data_copied;
    if (remaining + header_length < part_size) {
      part_size = remaining + header_length;
    }
    const bool complete =
        part.write(header.data(), header_length) == header_length &&
        copy_to_part(source, part, buffer.get(), part_size - header_length, data_copied);
    if (!part.close() || !complete) {
      print_write_failed(part_path);
      return 1;
    }
    bytes_written += part_size;
  }
  source.close();
  buffer.reset();

  print_err("%lld bytes written to %d %s.\n", static_cast<long long>(bytes_written),
            static_cast<int>(part_number), "files");
  print_err("Use : sewpart %s01%s \nto restore file.\n", names.base_name.c_str(),
            names.part_extension.c_str());
  return 1;
}
