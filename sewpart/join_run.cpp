#include "join_run.h"

#include <memory>
#include <string>

#include "console.h"
#include "part_header.h"
#include "part_names.h"
#include "path_prompt.h"
#include "platform.h"
#include "run_messages.h"

namespace {

// What the run knows of the set once part 01 has been checked.
struct PartSet {
  FirstPartPath first_path;      // directory prefix, base name, part extension
  FirstPartHeader first_header;  // name field, part count, header length
  std::string output_filename;
};

// Reads the start of a part file and takes its header from it.
std::string read_header_bytes(platform::File& part) {
  char start[kMaxHeaderLength];
  int64_t got = part.read(start, static_cast<int64_t>(kMaxHeaderLength));
  if (got < 0) {
    got = 0;
  }
  return std::string(take_header(std::string_view(start, static_cast<size_t>(got))));
}

// A name that the output file may take in the current directory without leaving it.
bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

// Checks the header of part `number` (2 and on). Prints the refusal and returns false when the
// part does not belong at this place in the set.
bool check_later_part(platform::File& part, const PartSet& set, int16_t number,
                      const std::string& part_path, size_t& header_length) {
  const std::string header = read_header_bytes(part);
  switch (check_continuation_header(header, set.first_header.name_field, number, header_length)) {
    case ContinuationHeaderCheck::ok:
      return true;
    case ContinuationHeaderCheck::bad_header:
      print_err("Fatal error, bad header in file %s\n", part_path.c_str());
      return false;
    case ContinuationHeaderCheck::name_mismatch:
      print_err("Fatal error, split file %s does not match.\n", part_path.c_str());
      return false;
    case ContinuationHeaderCheck::incorrect_part:
      print_err("Fatal error, incorrect part.\n");
      return false;
  }
  return false;
}

void print_would_overwrite_part(const std::string& output_filename, const std::string& part_path) {
  print_err(
      "Fatal error, output file %s would overwrite the part %s; name another output file with "
      "-filename.\n",
      output_filename.c_str(), part_path.c_str());
}

// Before the output file is created or emptied: refuses an output file that is a part of the
// set, by file identity. Part 01 is the open file; later parts are looked for where a run that
// asks no questions will open them.
bool output_is_not_a_part(const PartSet& set, const JoinSettings& settings,
                          const platform::File& first_part, const std::string& output_directory) {
  platform::FileIdentity output_id;
  if (!platform::identity_of_path(set.output_filename, output_id)) {
    return true;
  }
  platform::FileIdentity part_id;
  if (first_part.identity(part_id) && part_id == output_id) {
    print_would_overwrite_part(set.output_filename, settings.first_part_path);
    return false;
  }
  if (settings.interactive) {
    return true;
  }
  for (int number = 2; number <= set.first_header.part_count; ++number) {
    const std::string part_path =
        compose_part_path(output_directory, set.first_path.base_name,
                          two_digit_number(static_cast<int16_t>(number)), set.first_path.extension);
    if (platform::path_names_file(part_path, output_id)) {
      print_would_overwrite_part(set.output_filename, part_path);
      return false;
    }
  }
  return true;
}

// One part of the set, open for reading at its first data byte's place in the header.
struct OpenPart {
  platform::File file;
  std::string path;  // as composed from the output directory; for part 01 it only names it
  size_t header_length = 0;
};

// Asks for the part's directory when interactive, then opens part `number` and checks its
// header; part 01 is the file already open. A part that is the output file is refused. Prints
// the refusal and returns false when the part cannot be used.
bool open_part(int16_t number, const JoinSettings& settings, const PartSet& set,
               platform::File& first_part, std::string& output_directory,
               const platform::FileIdentity* output_id, OpenPart& part) {
  const std::string two_digits = two_digit_number(number);
  if (settings.interactive && number >= 2 &&
      !ask_part_directory(set.first_path.base_name, two_digits, set.first_path.extension,
                          output_directory)) {
    print_no_answer(set.first_path.base_name, two_digits, set.first_path.extension);
    return false;
  }
  part.path = compose_part_path(output_directory, set.first_path.base_name, two_digits,
                                set.first_path.extension);
  if (number == 1) {
    part.file = std::move(first_part);
    part.header_length = set.first_header.length;
    return true;
  }
  part.file = platform::File::open_for_reading(part.path);
  if (!part.file.is_open()) {
    print_open_for_input_failed(part.path);
    return false;
  }
  platform::FileIdentity part_id;
  if (output_id != nullptr && part.file.identity(part_id) && part_id == *output_id) {
    print_would_overwrite_part(set.output_filename, part.path);
    return false;
  }
  return check_later_part(part.file, set, number, part.path, part.header_length);
}

struct Copy {
  int64_t last_read = 0;
  int64_t last_written = 0;
  bool any_chunk = false;
};

// Moves the part's whole chunks of 32768 bytes, from `read_position` on, to the output file
// inside the host. The last, partial chunk is left to the transfer buffer, which asks for a full
// buffer as every chunk does. Returns the bytes moved; fewer when the host stopped early.
int64_t copy_whole_chunks(platform::File& part, platform::File& output, int64_t read_position,
                          int64_t end_position) {
  const int64_t remaining = end_position - read_position;
  if (remaining < kTransferBufferSize) {
    return 0;
  }
  return part.copy_to(output, remaining - remaining % kTransferBufferSize);
}

// Appends the data of one part, from `read_position` to `end_position`, to the output file:
// what the host copies by itself first, then chunk by chunk through the transfer buffer, which
// meets any failure of the host's copy again. False when a chunk fell short while data remained.
bool copy_part_data(platform::File& part, platform::File& output, char* buffer,
                    int64_t read_position, int64_t end_position, int64_t& bytes_written,
                    Copy& copy) {
  const int64_t moved = copy_whole_chunks(part, output, read_position, end_position);
  if (moved > 0) {
    read_position += moved;
    bytes_written += moved;
    copy = Copy{kTransferBufferSize, kTransferBufferSize, true};
  }
  for (int64_t remaining = end_position - read_position; remaining > 0;
       remaining = end_position - read_position) {
    int64_t got = part.read(buffer, kTransferBufferSize);
    if (got < 0) {
      got = 0;
    }
    const int64_t stored = got > 0 ? output.write(buffer, got) : 0;
    copy = Copy{got, stored, true};
    if (stored < kTransferBufferSize && remaining > stored) {
      return false;
    }
    read_position += got;
    bytes_written += stored;
  }
  return true;
}

int run_information(const JoinSettings& settings, PartSet& set, platform::File& first_part,
                    std::string output_directory) {
  print_out("%s", kJoinBanner);
  print_out("Information :\n\n");
  print_out("    Output filename is %s", set.output_filename.c_str());
  print_out("\n");
  int64_t data_total = 0;
  for (int16_t number = 1; number <= set.first_header.part_count; ++number) {
    OpenPart part;
    if (!open_part(number, settings, set, first_part, output_directory, nullptr, part)) {
      return 1;
    }
    const int64_t data_size = part.file.size() - static_cast<int64_t>(part.header_length);
    print_out("    %s...%lld bytes\n", part.path.c_str(), static_cast<long long>(data_size));
    data_total += data_size;
    part.file.close();
  }
  print_out("\nTotal of %lld bytes contained in %d files.\n", static_cast<long long>(data_total),
            static_cast<int>(set.first_header.part_count));
  return 0;
}

int run_rebuild(const JoinSettings& settings, PartSet& set, platform::File& first_part,
                std::string output_directory) {
  std::unique_ptr<char[]> buffer = allocate_transfer_buffer();
  if (!buffer) {
    return 1;
  }

  if (!output_is_not_a_part(set, settings, first_part, output_directory)) {
    return 1;
  }
  platform::File output = platform::File::create_for_writing(set.output_filename);
  if (!output.is_open()) {
    print_open_for_output_failed(set.output_filename);
    return 1;
  }
  platform::FileIdentity output_id;
  const bool output_id_known = output.identity(output_id);

  int64_t bytes_written = 0;
  for (int16_t number = 1; number <= set.first_header.part_count; ++number) {
    OpenPart opened;
    if (!open_part(number, settings, set, first_part, output_directory,
                   output_id_known ? &output_id : nullptr, opened)) {
      return 1;
    }
    platform::File& part = opened.file;
    const std::string& part_path = opened.path;
    const size_t header_length = opened.header_length;
    const int64_t read_position = static_cast<int64_t>(header_length);
    const int64_t end_position = part.size();
    if (end_position < 0 || !part.seek(read_position)) {
      print_open_for_input_failed(part_path);
      return 1;
    }
    print_out("Reading data from %s.....%lld bytes\n", part_path.c_str(),
              static_cast<long long>(end_position - read_position));
    part.advise_sequential_read();
    Copy copy;
    const bool copied = copy_part_data(part, output, buffer.get(), read_position, end_position,
                                       bytes_written, copy);
    part.close();
    if (!copied || (copy.any_chunk && copy.last_written < copy.last_read)) {
      print_write_failed(set.output_filename);
      return 1;
    }
  }
  if (!output.close()) {
    print_write_failed(set.output_filename);
    return 1;
  }
  buffer.reset();
  print_err("%lld bytes written to file %s\n", static_cast<long long>(bytes_written),
            set.output_filename.c_str());
  return 0;
}

}  // namespace

int run_join(const JoinSettings& settings) {
  PartSet set;
  set.first_path = decompose_first_part_path(settings.first_part_path);
  const std::string output_directory = set.first_path.directory_prefix;

  platform::File first_part = platform::File::open_for_reading(settings.first_part_path);
  if (!first_part.is_open()) {
    print_open_for_input_failed(settings.first_part_path);
    return 1;
  }
  const std::string header = read_header_bytes(first_part);
  if (check_first_part_header(header, set.first_header) != FirstHeaderCheck::ok) {
    print_err("Fatal error, no split header in file %s\n", settings.first_part_path.c_str());
    return 1;
  }
  if (set.first_header.part_count > kMaxParts) {
    print_err(
        "Fatal error, %s announces %d parts, more than the 99 a set can hold; it cannot be "
        "joined.\n",
        settings.first_part_path.c_str(), static_cast<int>(set.first_header.part_count));
    return 1;
  }
  set.output_filename =
      settings.output_filename.empty() ? set.first_header.name_field : settings.output_filename;
  if (settings.information) {
    return run_information(settings, set, first_part, output_directory);
  }
  if (settings.output_filename.empty() && !is_plain_file_name(set.output_filename)) {
    print_err(
        "Fatal error, the name %s stored in %s is not a plain file name; name the output file "
        "with -filename.\n",
        set.output_filename.c_str(), settings.first_part_path.c_str());
    return 1;
  }
  return run_rebuild(settings, set, first_part, output_directory);
}
