// How a program's run ended, before the program turns it into its exit status. The programs'
// main and the browser page read the same value, so that neither judges a run by its text.
#pragma once

enum class RunOutcome {
  done,           // the run reached its end: a split, a join, a report
  not_needed,     // the splitter's source fits in one part: nothing was written
  refused,        // a fatal error or a refused command line, whose message was printed
  help_answered,  // --help or --version
};
