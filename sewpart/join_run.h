// The joining run: rebuilds the file from its part set, or reports the set with -info.
#pragma once

#include "command_line.h"

inline constexpr int kJoinDoneStatus = 0;  // a rebuild or a report that reached its end
inline constexpr int kJoinFailedStatus = 1;

// Returns the exit status: 0 when the run reaches its end, 1 after a fatal error (whose
// message it has printed).
int run_join(const JoinSettings& settings);
