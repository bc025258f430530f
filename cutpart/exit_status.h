// How cutpart ends.
#pragma once

#include "run/run_outcome.h"

// A completed split ends with 1, not 0: the exit statuses are part of the splitter's interface,
// which scripts test; the summary and the hint tell success.
inline constexpr int kSplitDoneStatus = 1;
inline constexpr int kSplitNotNeededStatus = 0;     // the source fits in one part
inline constexpr int kSplitFailedStatus = 1;        // a fatal error, or a refused command line
inline constexpr int kSplitHelpAnsweredStatus = 0;  // --help or --version

inline int split_exit_status(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::done:
      return kSplitDoneStatus;
    case RunOutcome::not_needed:
      return kSplitNotNeededStatus;
    case RunOutcome::refused:
      return kSplitFailedStatus;
    case RunOutcome::help_answered:
      return kSplitHelpAnsweredStatus;
  }
  return kSplitFailedStatus;
}
