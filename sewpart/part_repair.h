// The joiner's repair of a set with recovery files. Before any part is opened for the join,
// every part is checked (there, of the size and header its set gives it, and of the digest that
// the checksum list, or else the recovery files, hold for it); a part that fails is an erasure.
// With no more erasures than usable recovery files, the lost parts are rebuilt in memory in one
// pass over the parts that remain and the recovery files, each is checked against its digest,
// and the join then reads it in place of the part: from a file of the run's own, private to the
// user and without a name where the host allows it, or, with -repair, from the set itself,
// where it was written back.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "format/part_names.h"
#include "host/platform.h"

class PartRepair {
 public:
  PartRepair() = default;
  // Removes the files of rebuilt parts that the run still holds.
  ~PartRepair();
  PartRepair(const PartRepair&) = delete;
  PartRepair& operator=(const PartRepair&) = delete;

  enum class Outcome {
    join,    // go on: nothing to repair, or the lost parts are rebuilt
    done,    // an information run has told what the repair would do
    failed,  // refused, or the repair failed (told)
  };

  // Checks the set of the parts in `directory` when recovery files stand beside them, and
  // rebuilds its lost parts. Prints what it finds on `progress`, and the refusal.
  Outcome prepare(const JoinSettings& settings, const std::string& directory,
                  const PartSetName& set, platform::ConsoleStream progress);

  // The file of part `number` for the join, opened for reading from its start, as often as the
  // join opens the part: the rebuilt part, or else the file at `path`.
  platform::File open_part(int number, const std::string& path) const;

  // A part rebuilt for the join: with -repair, written back into the set; else held in a file
  // of the run's own, open for reading, whose name went as soon as it was made where the host
  // allows it (`named` false; the join reads it through second handles), or else goes when the
  // run ends.
  struct RebuiltPart {
    int number = 0;
    std::string scratch_path;
    platform::File file;
    bool named = false;
  };

 private:
  std::vector<RebuiltPart> rebuilt_;
};
