// The joining run: rebuilds the file from its part set, or reports the set with -info.
#pragma once

#include "command_line.h"

// Returns the exit status (exit_status.h): kJoinDoneStatus when the run reaches its end,
// kJoinFailedStatus after a fatal error (whose message it has printed).
int run_join(const JoinSettings& settings);
