#include "repair_judgement.h"

#include <algorithm>

#include "format/checksum_list.h"
#include "format/part_header.h"
#include "repair_report.h"
#include "run/console.h"

namespace {

// True when the header read from part `number` is the one its set gives it.
bool header_fits(const std::string& header, const RecoveryHeader& set, int number) {
  if (number == 1) {
    FirstPartHeader first;
    return check_first_part_header(header, first) == FirstHeaderCheck::ok &&
           first.name_field == set.stored_name && first.written_part_count == set.part_count &&
           !first.split_unfinished;
  }
  size_t length = 0;
  return check_continuation_header(header, set.stored_name, static_cast<int16_t>(number), length) ==
         ContinuationHeaderCheck::ok;
}

// How many parts are whole in the set that `view` describes.
int whole_parts(const SetView& view, const std::vector<PartFacts>& facts) {
  int whole = 0;
  for (int number = 1; number <= view.set->part_count; ++number) {
    whole += judge_part(view, facts[static_cast<size_t>(number - 1)], number) == PartState::whole;
  }
  return whole;
}

void print_part_state(platform::ConsoleStream progress, const SetView& view, int number,
                      PartState state) {
  const std::string path = view.path_of(number);
  switch (state) {
    case PartState::whole:
      return;
    case PartState::missing:
      print_progress(progress, "Part %s is missing\n", path.c_str());
      return;
    case PartState::unopenable:
      print_progress(progress, "Part %s cannot be opened\n", path.c_str());
      return;
    case PartState::wrong_size:
      print_progress(progress, "Part %s is not %lld bytes long\n", path.c_str(),
                     static_cast<long long>(view.size_of(number)));
      return;
    case PartState::bad_header:
      print_progress(progress, "Part %s has a header that is not its own\n", path.c_str());
      return;
    case PartState::unreadable:
      print_progress(progress, "Part %s cannot be read\n", path.c_str());
      return;
    case PartState::differs:
      print_progress(progress, "Part %s does not match its checksum\n", path.c_str());
      return;
  }
}

// The parts that fail their checks, by number, each told on `progress` when `told`.
std::vector<int> lost_parts(const SetView& view, const std::vector<PartFacts>& facts, bool told,
                            platform::ConsoleStream progress) {
  std::vector<int> lost;
  for (int number = 1; number <= view.set->part_count; ++number) {
    const PartState state = judge_part(view, facts[static_cast<size_t>(number - 1)], number);
    if (told) {
      print_part_state(progress, view, number, state);
    }
    if (state != PartState::whole) {
      lost.push_back(number);
    }
  }
  return lost;
}

// The digests the checksum list holds for every part of a set of `part_count` parts, when it
// lists them all.
bool listed_digests(const SetChecksums& list, const PartSetName& name, int part_count,
                    std::vector<Digest>& digests) {
  digests.clear();
  for (int number = 1; list.found && number <= part_count; ++number) {
    const Digest* listed =
        find_listed(list.entries, part_file_name(name, static_cast<int16_t>(number)));
    if (listed == nullptr) {
      return false;
    }
    digests.push_back(*listed);
  }
  return list.found;
}

// True when there is no checksum list, or when it names the recovery file and holds the same
// digests of the parts: the list names the recovery files of its split, and one that it does
// not name was left by another split.
bool agrees_with_list(const SetChecksums& list, const PartSetName& name, const RecoveryFile& file) {
  if (!list.found) {
    return true;
  }
  const std::string_view file_name =
      std::string_view(file.path).substr(last_component_start(file.path));
  std::vector<Digest> listed;
  return find_listed(list.entries, file_name) != nullptr &&
         listed_digests(list, name, file.header.part_count, listed) && listed == file.part_digests;
}

// Chooses the set that the parts belong to among those the intact recovery files describe: one
// whose files the checksum list names and whose digests are the list's, when there is a list,
// and of which the most parts are whole. Null when none is. Fills `view` with it.
const RecoveryFile* choose_set(const std::vector<RecoveryFile>& files, const SetChecksums& list,
                               const std::vector<PartFacts>& facts, SetView& view) {
  const RecoveryFile* chosen = nullptr;
  int best = -1;
  SetView candidate = view;
  for (const RecoveryFile& file : files) {
    if (!agrees_with_list(list, view.name, file)) {
      continue;
    }
    candidate.set = &file.header;
    candidate.expected = file.part_digests;
    const int whole = whole_parts(candidate, facts);
    if (whole > best) {
      best = whole;
      view = candidate;
      chosen = &file;
    }
  }
  return chosen;
}

}  // namespace

void print_too_many_lost(int lost, int usable) {
  print_err(
      "Fatal error, %d parts of the set are missing or damaged and %d recovery files are "
      "usable; %d more recovery files of the set, or copies of the bad parts, are needed to "
      "rebuild it.\n",
      lost, usable, lost - usable);
}

int most_parts(const std::vector<RecoveryFile>& files) {
  int most = 0;
  for (const RecoveryFile& file : files) {
    most = std::max(most, file.header.part_count);
  }
  return most;
}

PartState judge_part(const SetView& view, const PartFacts& facts, int number) {
  if (facts.state != PartState::whole) {
    return facts.state;
  }
  if (facts.size != view.size_of(number)) {
    return PartState::wrong_size;
  }
  if (!header_fits(facts.header, *view.set, number)) {
    return PartState::bad_header;
  }
  return facts.digest == view.expected[static_cast<size_t>(number - 1)] ? PartState::whole
                                                                        : PartState::differs;
}

RepairVerdict judge_repair(const std::vector<RecoveryFile>& files, const SetChecksums& list,
                           const std::vector<PartFacts>& facts, bool information,
                           platform::ConsoleStream progress, RepairJudgement& judgement) {
  SetView& view = judgement.view;
  const RecoveryFile* chosen = choose_set(files, list, facts, view);
  judgement.usable.clear();
  for (const RecoveryFile& file : files) {
    if (chosen != nullptr && same_set(file, *chosen) && agrees_with_list(list, view.name, file)) {
      judgement.usable.push_back(&file);
    } else {
      print_of_another_set(progress, file);
    }
  }
  if (chosen == nullptr) {
    return RepairVerdict::nothing_to_repair;
  }
  judgement.lost = lost_parts(view, facts, !information, progress);
  const int lost_count = static_cast<int>(judgement.lost.size());
  const int usable_count = static_cast<int>(judgement.usable.size());
  if (lost_count == 0) {
    return RepairVerdict::nothing_to_repair;
  }
  if (information) {
    print_repair_report(progress, judgement, list, facts);
  }
  if (lost_count > usable_count) {
    print_too_many_lost(lost_count, usable_count);
    return RepairVerdict::too_many_lost;
  }
  if (information) {
    print_repair_plan(progress, judgement);
    return RepairVerdict::told;
  }
  return RepairVerdict::rebuild;
}

std::string recovery_sources(const RepairJudgement& judgement) {
  std::string names;
  for (size_t index = 0; index < judgement.lost.size() && index < judgement.usable.size();
       ++index) {
    names += (names.empty() ? "" : ", ") + judgement.usable[index]->path;
  }
  return names;
}

void print_rebuilt_part(platform::ConsoleStream progress, bool repaired,
                        const RepairJudgement& judgement, int number) {
  const std::string sources = recovery_sources(judgement);
  print_progress(progress, "%s %s from %s\n", repaired ? "Repaired" : "Rebuilt",
                 judgement.view.path_of(number).c_str(), sources.c_str());
}
