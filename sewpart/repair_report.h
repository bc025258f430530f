// The report of an information run on a set that has lost parts and recovery files that
// describe it: the header lines and a line for each part, as for a whole set, with each lost
// part's line saying what is wrong with it; then which recovery files rebuild the lost parts,
// when there are enough of them. Nothing is read here: the report is made of what the judgement
// found.
#pragma once

#include <vector>

#include "repair_judgement.h"
#include "run/console.h"
#include "set_verification.h"

// Prints on `progress` the report's header lines, each part's line and the total.
void print_repair_report(platform::ConsoleStream progress, const RepairJudgement& judgement,
                         const SetChecksums& list, const std::vector<PartFacts>& facts);

// Prints on `progress` which recovery files rebuild each lost part, and that the set can be
// repaired.
void print_repair_plan(platform::ConsoleStream progress, const RepairJudgement& judgement);
