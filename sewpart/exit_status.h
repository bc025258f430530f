// How sewpart ends.
#pragma once

inline constexpr int kJoinDoneStatus = 0;          // a rebuild or a report that reached its end
inline constexpr int kJoinFailedStatus = 1;        // a fatal error, or a refused command line
inline constexpr int kJoinHelpAnsweredStatus = 0;  // --help or --version
