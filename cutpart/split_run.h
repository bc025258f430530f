// The splitting run: from the settings of the command line to a complete part set.
#pragma once

#include "command_line.h"

// Cuts the source into parts and returns the exit status: 1 after a completed split, 0 when
// no split is needed, 1 after a fatal error (whose message it has printed).
int run_split(const SplitSettings& settings);
