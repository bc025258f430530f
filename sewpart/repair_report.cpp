/*
 * Puts a repair judgement into words for an information run. judge_repair prints the report as
 * soon as a part is lost, and the plan after it only when the usable recovery files are enough.
 * The sizes come from the set's header, not from the files found, so a missing part has its line
 * and its share of the total as well.
 */
#include "repair_report.h"

#include <string>

#include "command_line.h"
#include "format/part_header.h"
#include "format/stored_name.h"

namespace {

// The bytes of data part `number` holds in the set that `view` describes: the part without its
// header.
int64_t data_size_of(const SetView& view, int number) {
  // The header's length varies with the part: the first part's depends on the part count, a later
  // one's on its own number. A part of 1000 bytes with a header of 40 holds 960 bytes of data.
  const size_t name_length = view.set->stored_name.size();
  const size_t header_length = number == 1
                                   ? first_part_header_length(name_length, view.set->part_count)
                                   : continuation_header_length(name_length, number);
  return view.size_of(number) - static_cast<int64_t>(header_length);
}

// The end of a part's line: that its checksum matches, or what is wrong with it.
std::string part_state_words(const SetView& view, const PartFacts& facts, int number) {
  // Judged again from the same facts by the function that made the lost list, so the two agree.
  switch (judge_part(view, facts, number)) {
    case PartState::whole:
      return "checksum matches";
    case PartState::missing:
      return "missing";
    case PartState::unopenable:
      return "cannot be opened";
    case PartState::wrong_size:
      return "damaged: the file is " + std::to_string(facts.size) + " bytes long, not " +
             std::to_string(view.size_of(number));
    case PartState::bad_header:
      return "damaged: its header is not its own";
    case PartState::unreadable:
      return "cannot be read";
    case PartState::differs:
      return "damaged: its checksum does not match";
  }
  // Reached by no named state; it gives the function a value on every path.
  return "cannot be read";
}

// The line on the checksum list. Without one, the parts are checked against the digests that
// the recovery files hold.
void print_list_line(platform::ConsoleStream progress, const SetChecksums& list) {
  if (list.found) {
    print_progress(progress, "    Checksum list is %s\n", list.path.c_str());
  } else {
    print_progress(progress,
                   "    No checksum list %s: the parts are checked against the recovery files\n",
                   list.path.c_str());
  }
}

}  // namespace

void print_repair_report(platform::ConsoleStream progress, const RepairJudgement& judgement,
                         const SetChecksums& list, const std::vector<PartFacts>& facts) {
  const SetView& view = judgement.view;
  // A stored name goes through printable_name first, while a name the caller filled in is shown as
  // it stands.
  const std::string output_name = judgement.output_filename.empty()
                                      ? printable_name(view.set->stored_name)
                                      : judgement.output_filename;
  print_progress(progress, "%sInformation :\n\n", kJoinBanner);
  print_progress(progress, "    Output filename is %s\n", output_name.c_str());
  print_list_line(progress, list);
  int64_t data_total = 0;
  for (int number = 1; number <= view.set->part_count; ++number) {
    const int64_t data_size = data_size_of(view, number);
    // Parts count from 1 and facts from 0, so facts needs an entry for every part of the set,
    // missing ones included.
    const std::string state =
        part_state_words(view, facts[static_cast<size_t>(number - 1)], number);
    print_progress(progress, "    %s...%lld bytes, %s\n", view.path_of(number).c_str(),
                   static_cast<long long>(data_size), state.c_str());
    data_total += data_size;
  }
  print_progress(progress, "\nTotal of %lld bytes contained in %d files.\n",
                 static_cast<long long>(data_total), view.set->part_count);
}

void print_repair_plan(platform::ConsoleStream progress, const RepairJudgement& judgement) {
  // Names as many files as there are lost parts, the first usable ones, and the same list serves
  // each part. With parts 2 and 5 lost and three files usable, both lines name the first two
  // files, while the closing line counts all three.
  const std::string sources = recovery_sources(judgement);
  for (const int number : judgement.lost) {
    print_progress(progress, "Part %s can be rebuilt from %s\n",
                   judgement.view.path_of(number).c_str(), sources.c_str());
  }
  print_progress(progress,
                 "The set can be repaired: %d parts are missing or damaged, and %d recovery "
                 "files are usable (sewpart -repair writes the parts back)\n",
                 static_cast<int>(judgement.lost.size()),
                 static_cast<int>(judgement.usable.size()));
}
