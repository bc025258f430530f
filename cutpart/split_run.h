// The splitting run: from the settings of the command line to a complete part set.
#pragma once

#include "command_line.h"

// Exit statuses of a split. A completed split ends with 1, not 0: that is how the splitter has
// always ended, and scripts may rely on it; the summary and the hint tell success.
inline constexpr int kSplitDoneStatus = 1;
inline constexpr int kNoSplitNeededStatus = 0;
inline constexpr int kFailedStatus = 1;

// Cuts the source into parts and returns the exit status: 1 after a completed split, 0 when
// no split is needed, 1 after a fatal error (whose message it has printed).
int run_split(const SplitSettings& settings);
