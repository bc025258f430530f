// The joining run: rebuilds the file from its part set, or reports the set with -info.
#pragma once

#include "command_line.h"
#include "run/run_outcome.h"

// done when the run reaches its end, refused after a fatal error (whose message it has printed).
RunOutcome run_join(const JoinSettings& settings);
