// sewpart from its arguments to the outcome of its run, for the program's main and the browser
// page.
#pragma once

#include <string>
#include <vector>

#include "run/run_outcome.h"

// Prepares the process, answers --help and --version, reads the command line (printing the usage
// screen when it is refused) and runs the join or the report. Argument 0 is the program's name.
RunOutcome run_sewpart(const std::vector<std::string>& arguments);
