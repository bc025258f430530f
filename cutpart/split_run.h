// The splitting run: from the settings of the command line to a complete part set.
#pragma once

#include "command_line.h"

// Cuts the source into parts and returns the exit status (exit_status.h): kSplitDoneStatus
// after a completed split, kSplitNotNeededStatus when the source fits in one part,
// kSplitFailedStatus after a fatal error (whose message it has printed).
int run_split(const SplitSettings& settings);
