// How sewpart ends.
#pragma once

#include "run/run_outcome.h"

inline constexpr int kJoinDoneStatus = 0;          // a rebuild or a report that reached its end
inline constexpr int kJoinFailedStatus = 1;        // a fatal error, or a refused command line
inline constexpr int kJoinHelpAnsweredStatus = 0;  // --help or --version

// The joiner never finds a run not needed: a set of one part is joined like any other.
inline int join_exit_status(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::done:
    case RunOutcome::not_needed:
      return kJoinDoneStatus;
    case RunOutcome::refused:
      return kJoinFailedStatus;
    case RunOutcome::help_answered:
      return kJoinHelpAnsweredStatus;
  }
  return kJoinFailedStatus;
}
