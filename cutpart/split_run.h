// The splitting run: from the settings of the command line to a complete part set.
#pragma once

#include "command_line.h"
#include "run/run_outcome.h"

// Cuts the source into parts: done after a completed split, not_needed when the source fits in
// one part, refused after a fatal error (whose message it has printed).
RunOutcome run_split(const SplitSettings& settings);
