// The judgement of a set that has recovery files: which of them describe the set that the parts
// belong to, which parts are lost (missing, unreadable, of the wrong size or header, or not of
// their digest), and whether the usable recovery files are enough to rebuild them. Nothing is
// read here: the caller gathers what the parts and the recovery files hold (the joiner from its
// files, the page from the files it was handed), and the judgement prints what it finds in the
// joiner's words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/checksum_line.h"
#include "format/part_names.h"
#include "format/recovery_header.h"
#include "host/platform.h"
#include "recovery_files.h"
#include "set_verification.h"

// What checking one part of the set came to.
enum class PartState { whole, missing, unopenable, wrong_size, bad_header, unreadable, differs };

// What a part present holds, read once: its size, its header and its digest.
struct PartFacts {
  PartState state = PartState::whole;  // whole when it was read; else why not
  int64_t size = 0;
  std::string header;
  Digest digest{};
};

// The set as the recovery files describe it, and the digest each part should have.
struct SetView {
  const RecoveryHeader* set = nullptr;
  std::string directory;
  PartSetName name;
  std::vector<Digest> expected;
  // The path of a part as printed, when the parts are not all in `directory` (an interactive
  // join reads them from the directories the user gives).
  std::function<std::string(int number)> shown_path;

  std::string path_of(int number) const {
    return shown_path ? shown_path(number)
                      : part_path(directory, name, static_cast<int16_t>(number));
  }
  int64_t size_of(int number) const {
    return number == set->part_count ? set->last_part_size : set->part_size;
  }
};

enum class RepairVerdict {
  nothing_to_repair,  // no recovery file describes the set, or every part is whole
  rebuild,            // some parts are lost, and the usable recovery files are enough
  told,               // an information run: the set, its lost parts and their repair are told
  too_many_lost,      // more parts lost than usable recovery files (the refusal is printed)
};

// What the judgement found: the set (its directory and name filled in by the caller), the
// recovery files of that set that can be used, in order, and the lost parts by number.
struct RepairJudgement {
  SetView view;
  // The output file's name as the information run's report shows it, filled in by the caller:
  // the name given with -filename, or empty for the name the set stores.
  std::string output_filename;
  std::vector<const RecoveryFile*> usable;
  std::vector<int> lost;
};

// The most parts any recovery file's set has: the parts whose facts the judgement needs.
int most_parts(const std::vector<RecoveryFile>& files);

// Judges the set from the intact recovery files `files`, the checksum list, and the facts of
// parts 1 to most_parts(files). Prints on `progress` each recovery file that is of another set
// and each lost part; an information run prints instead, when a part is lost, the report of the
// set with each lost part's line saying what is wrong, and which recovery files rebuild the
// lost parts. Prints the refusal of too many lost parts.
RepairVerdict judge_repair(const std::vector<RecoveryFile>& files, const SetChecksums& list,
                           const std::vector<PartFacts>& facts, bool information,
                           platform::ConsoleStream progress, RepairJudgement& judgement);

// The refusal of a set with `lost` parts lost and only `usable` recovery files to rebuild them.
void print_too_many_lost(int lost, int usable);

// What part `number` is in the set that `view` describes.
PartState judge_part(const SetView& view, const PartFacts& facts, int number);

// The usable recovery files that a rebuild of the lost parts reads, joined with ", ".
std::string recovery_sources(const RepairJudgement& judgement);

// Tells on `progress` that part `number` was rebuilt (or, with -repair, repaired) from the
// recovery files the rebuild read.
void print_rebuilt_part(platform::ConsoleStream progress, bool repaired,
                        const RepairJudgement& judgement, int number);
