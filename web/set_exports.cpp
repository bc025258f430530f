// What the page calls to find the sets among the files it holds and to judge each part of a set
// by the joiner's own rules (headers, count, sizes), so that it can name every part that is
// missing or bad at once, where the joiner stops at the first. Names come and go as UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "export_answers.h"
#include "format/checksum_list.h"
#include "format/part_header.h"
#include "format/part_names.h"
#include "format/set_rules.h"
#include "format/stored_name.h"
#include "host/platform.h"
#include "web_export.h"

namespace {

std::string_view bytes_of(const char* start, int32_t length) {
  return std::string_view(start, static_cast<size_t>(length));
}

bool read_first_header(const char* start, int32_t length, FirstPartHeader& header) {
  return check_first_part_header(take_header(bytes_of(start, length)), header) ==
         FirstHeaderCheck::ok;
}

// A text the page reads until its zero byte; it stays valid until the next call that gives one.
const char* answer_text(std::string text) {
  static std::string answer;
  answer = std::move(text);
  return answer.c_str();
}

PartJudgement judgement_of(PartCountCheck check) {
  switch (check) {
    case PartCountCheck::ok:
      return PartJudgement::ok;
    case PartCountCheck::more_than_a_set_holds:
      return PartJudgement::count_too_large;
    case PartCountCheck::split_unfinished:
      return PartJudgement::split_unfinished;
    case PartCountCheck::fewer_than_one:
      return PartJudgement::count_below_one;
  }
  return PartJudgement::count_below_one;
}

PartJudgement judgement_of(PartSizeCheck check) {
  switch (check) {
    case PartSizeCheck::ok:
      return PartJudgement::ok;
    case PartSizeCheck::not_a_part_size:
      return PartJudgement::not_a_part_size;
    case PartSizeCheck::not_the_first_size:
      return PartJudgement::not_the_first_size;
    case PartSizeCheck::longer_than_first:
      return PartJudgement::longer_than_first;
  }
  return PartJudgement::not_the_first_size;
}

PartJudgement judgement_of(ContinuationHeaderCheck check) {
  switch (check) {
    case ContinuationHeaderCheck::ok:
      return PartJudgement::ok;
    case ContinuationHeaderCheck::bad_header:
      return PartJudgement::bad_header;
    case ContinuationHeaderCheck::name_mismatch:
      return PartJudgement::other_set;
    case ContinuationHeaderCheck::incorrect_part:
      return PartJudgement::wrong_number;
  }
  return PartJudgement::bad_header;
}

int32_t number_of(PartJudgement judgement) {
  return static_cast<int32_t>(judgement);
}

}  // namespace

// 1 when the bytes begin with a header of a part of any set (a first part's or a later part's),
// else 0.
WEB_EXPORT(web_begins_with_part_header)
int32_t web_begins_with_part_header(const char* start, int32_t length) {
  const std::string_view header = take_header(bytes_of(start, length));
  FirstPartHeader first;
  size_t header_length = 0;
  // A later part's header names its set first: with no name to match, a well-formed one is
  // told by the name's mismatch.
  const bool later_part = check_continuation_header(header, std::string_view(), 0, header_length) !=
                          ContinuationHeaderCheck::bad_header;
  return check_first_part_header(header, first) == FirstHeaderCheck::ok || later_part ? 1 : 0;
}

// 1 when the bytes `start` begin with a header of a part (any part) of the set whose part 01
// begins with `first_start`, else 0.
WEB_EXPORT(web_header_names_set)
int32_t web_header_names_set(const char* first_start, int32_t first_length, const char* start,
                             int32_t length) {
  FirstPartHeader first;
  return read_first_header(first_start, first_length, first) &&
                 header_names_set(take_header(bytes_of(start, length)), first.name_field)
             ? 1
             : 0;
}

// The file name of part `number` of the set whose part 01 is named `first_part` (a name, no
// folder): REPORT02.spt.
WEB_EXPORT(web_part_name)
const char* web_part_name(const char* first_part, int32_t length, int32_t number) {
  const FirstPartPath first = decompose_first_part_path(bytes_of(first_part, length));
  return answer_text(part_file_name(first.set, static_cast<int16_t>(number)));
}

// The name of the checksum list of the set whose part 01 is named `first_part`: REPORT.sha256.
WEB_EXPORT(web_checksum_list_name)
const char* web_checksum_list_name(const char* first_part, int32_t length) {
  const FirstPartPath first = decompose_first_part_path(bytes_of(first_part, length));
  return answer_text(checksum_list_name(first.set));
}

// Judges part 01 from its first bytes and its size: its header, its count and its size.
WEB_EXPORT(web_judge_first_part)
int32_t web_judge_first_part(const char* start, int32_t length, double size) {
  FirstPartHeader header;
  if (!read_first_header(start, length, header)) {
    return number_of(PartJudgement::no_split_header);
  }
  const PartJudgement count = judgement_of(check_part_count(header));
  if (count != PartJudgement::ok) {
    return number_of(count);
  }
  return number_of(
      judgement_of(check_first_part_size(header.part_count, static_cast<int64_t>(size))));
}

// Judges part `number` (2 and on) from its first bytes and its size, against part 01's first
// bytes and size (a part 01 that web_judge_first_part found good).
WEB_EXPORT(web_judge_part)
int32_t web_judge_part(const char* first_start, int32_t first_length, double first_size,
                       int32_t number, const char* start, int32_t length, double size) {
  FirstPartHeader first;
  if (!read_first_header(first_start, first_length, first)) {
    return number_of(PartJudgement::no_split_header);
  }
  size_t header_length = 0;
  const PartJudgement header =
      judgement_of(check_continuation_header(take_header(bytes_of(start, length)), first.name_field,
                                             static_cast<int16_t>(number), header_length));
  if (header != PartJudgement::ok) {
    return number_of(header);
  }
  return number_of(
      judgement_of(check_part_size(first.part_count, static_cast<int64_t>(first_size),
                                   static_cast<int16_t>(number), static_cast<int64_t>(size))));
}

// The name part 01 stores, as the joiner prints it (control characters escaped).
WEB_EXPORT(web_shown_stored_name)
const char* web_shown_stored_name(const char* start, int32_t length) {
  FirstPartHeader header;
  return answer_text(read_first_header(start, length, header) ? printable_name(header.name_field)
                                                              : std::string());
}

// 1 when the name part 01 stores can be the rebuilt file's name, as the joiner judges it.
WEB_EXPORT(web_stored_name_is_plain)
int32_t web_stored_name_is_plain(const char* start, int32_t length) {
  FirstPartHeader header;
  return read_first_header(start, length, header) &&
                 is_plain_file_name(header.name_field, platform::names_follow_windows_rules())
             ? 1
             : 0;
}
