// The values the page's script shares with the programs' code: how much of a file a run reads,
// the sizes and limits of a set, the numbers of the web host's answers and of the runs'
// outcomes. The page asks the module for them once (web_page_values), as a JSON object, so
// that none of them is copied by hand into the script.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line.h"
#include "export_answers.h"
#include "format/checksum_list.h"
#include "format/part_header.h"
#include "format/part_names.h"
#include "format/recovery_header.h"
#include "host/web/host_imports.h"
#include "run/run_outcome.h"
#include "set_verification.h"
#include "web_export.h"

namespace {

using NamedNumbers = std::vector<std::pair<std::string_view, int64_t>>;

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

std::string object_of(const NamedNumbers& members) {
  std::string text = "{";
  for (const auto& [name, number] : members) {
    text += (text.size() > 1 ? "," : "") + quoted(name) + ":" + std::to_string(number);
  }
  return text + "}";
}

int64_t number_of(RunOutcome outcome) {
  return static_cast<int64_t>(outcome);
}

int64_t number_of(PartVerdict verdict) {
  return static_cast<int64_t>(verdict);
}

int64_t number_of(PartJudgement judgement) {
  return static_cast<int64_t>(judgement);
}

std::string page_values_text() {
  const NamedNumbers sizes = {
      {"headerBytes", static_cast<int64_t>(kMaxHeaderLength)},
      // The reader asks for one byte more than a list may hold, to tell a list that is too long.
      {"listBytes", static_cast<int64_t>(kMaxChecksumListLength + 1)},
      {"defaultPartSizeK", kDefaultPartSize / 1024},
      {"largestPartSizeK", kLargestFileSizeK},
      {"mostParts", kMaxParts},
      {"recoveryHeaderBytes", static_cast<int64_t>(kMaxRecoveryHeaderLength)},
      {"mostRecoveryFiles", kMaxRecoveryFiles},
  };
  const NamedNumbers open_modes = {
      {"read", host_open_read},
      {"partWithoutTruncating", host_open_part_without_truncating},
      {"existingForWriting", host_open_existing_for_writing},
      {"new", host_open_new},
      {"forRewriting", host_open_for_rewriting},
  };
  const NamedNumbers open_answers = {
      {"noSuchFile", host_open_no_such_file},
      {"nameTaken", host_open_name_taken},
  };
  const NamedNumbers outcomes = {
      {"done", number_of(RunOutcome::done)},
      {"notNeeded", number_of(RunOutcome::not_needed)},
      {"refused", number_of(RunOutcome::refused)},
      {"helpAnswered", number_of(RunOutcome::help_answered)},
  };
  const NamedNumbers checks = {
      {"matches", number_of(PartVerdict::matches)},
      {"notListed", number_of(PartVerdict::not_listed)},
      {"differs", number_of(PartVerdict::differs)},
      {"noList", kNoChecksumList},
      {"listRefused", kChecksumListRefused},
  };
  const NamedNumbers judgements = {
      {"ok", number_of(PartJudgement::ok)},
      {"noSplitHeader", number_of(PartJudgement::no_split_header)},
      {"countTooLarge", number_of(PartJudgement::count_too_large)},
      {"splitUnfinished", number_of(PartJudgement::split_unfinished)},
      {"countBelowOne", number_of(PartJudgement::count_below_one)},
      {"notAPartSize", number_of(PartJudgement::not_a_part_size)},
      {"badHeader", number_of(PartJudgement::bad_header)},
      {"otherSet", number_of(PartJudgement::other_set)},
      {"wrongNumber", number_of(PartJudgement::wrong_number)},
      {"notTheFirstSize", number_of(PartJudgement::not_the_first_size)},
      {"longerThanFirst", number_of(PartJudgement::longer_than_first)},
  };
  return "{\"sizes\":" + object_of(sizes) + ",\"openModes\":" + object_of(open_modes) +
         ",\"openAnswers\":" + object_of(open_answers) + ",\"outcomes\":" + object_of(outcomes) +
         ",\"checks\":" + object_of(checks) + ",\"judgements\":" + object_of(judgements) +
         ",\"listExtension\":" + quoted(kChecksumListExtension) +
         ",\"partExtension\":" + quoted(kPartExtension) +
         ",\"recoveryExtension\":" + quoted(kRecoveryExtension) + "}";
}

}  // namespace

// The values above as a JSON object, ended by a zero byte.
WEB_EXPORT(web_page_values) const char* web_page_values() {
  static const std::string text = page_values_text();
  return text.c_str();
}
