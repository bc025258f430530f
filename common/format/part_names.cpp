#include "format/part_names.h"

#include "format/utf8.h"

size_t last_component_start(std::string_view path) {
  size_t separator = path.find_last_of("\\:/");
  return separator == std::string_view::npos ? 0 : separator + 1;
}

SourceName decompose_source_name(std::string_view source_path) {
  std::string_view component = source_path.substr(last_component_start(source_path));
  size_t dot = component.find('.');
  SourceName name;
  name.set.base_name = std::string(component.substr(0, dot));
  if (dot != std::string_view::npos) {
    name.source_extension = std::string(component.substr(dot));
    name.set.part_extension = std::string(kPartExtension);
  }
  return name;
}

std::string cut_base_name(std::string_view base_name, bool names_are_utf8) {
  if (base_name.size() <= kBaseNameLength) {
    return std::string(base_name);
  }
  size_t cut = kBaseNameLength;
  if (names_are_utf8) {
    // A UTF-8 character is at most four bytes: its first byte is at most three bytes back.
    // Bytes that are not UTF-8 at all are cut where they stand.
    size_t start = cut;
    while (start > cut - 3 && is_utf8_continuation_byte(base_name[start])) {
      --start;
    }
    if (!is_utf8_continuation_byte(base_name[start])) {
      // A character that ends before the cut is kept whole, without the stray continuation
      // bytes after it; one that the cut would split is left out.
      const size_t end = start + utf8_length_begun_by(base_name[start]);
      cut = end <= cut ? end : start;
    }
  }
  return std::string(base_name.substr(0, cut));
}

SourceName decompose_source_name_for_parts(std::string_view source_path, bool names_are_utf8) {
  SourceName source = decompose_source_name(source_path);
  source.set.base_name = cut_base_name(source.set.base_name, names_are_utf8);
  return source;
}

FirstPartPath decompose_first_part_path(std::string_view first_part_path) {
  size_t start = last_component_start(first_part_path);
  std::string_view component = first_part_path.substr(start);
  size_t dot = component.find('.');
  std::string_view stem = component.substr(0, dot);
  // The stem ends with the two digits of the part number; a shorter stem leaves no base name.
  size_t base_length = stem.size() >= 2 ? stem.size() - 2 : 0;

  FirstPartPath parts;
  parts.directory_prefix = std::string(first_part_path.substr(0, start));
  parts.set.base_name = std::string(stem.substr(0, base_length));
  if (dot != std::string_view::npos) {
    parts.set.part_extension = std::string(component.substr(dot));
  }
  return parts;
}

std::string part_number_text(int16_t part_number) {
  if (part_number >= 100) {
    return std::to_string(part_number);
  }
  return {static_cast<char>('0' + part_number / 10), static_cast<char>('0' + part_number % 10)};
}

size_t part_number_width(int64_t part_number) {
  size_t digits = 1;
  for (int64_t rest = part_number; rest >= 10; rest /= 10) {
    ++digits;
  }
  return digits < 2 ? 2 : digits;
}

std::string part_file_name(const PartSetName& set, int16_t number) {
  return set.base_name + part_number_text(number) + set.part_extension;
}

int part_number_in_name(const PartSetName& set, std::string_view name) {
  const size_t affixes = set.base_name.size() + set.part_extension.size();
  if (name.size() < affixes + 2 || name.size() > affixes + 5 ||
      name.substr(0, set.base_name.size()) != set.base_name ||
      name.substr(name.size() - set.part_extension.size()) != set.part_extension) {
    return 0;
  }
  const std::string_view digits = name.substr(set.base_name.size(), name.size() - affixes);
  int number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') {
      return 0;
    }
    number = number * 10 + (digit - '0');
  }
  if (number < 1 || number > INT16_MAX ||
      part_number_text(static_cast<int16_t>(number)) != digits) {
    return 0;
  }
  return number;
}

std::string part_path(std::string_view directory, const PartSetName& set, int16_t number) {
  return std::string(directory) + part_file_name(set, number);
}
