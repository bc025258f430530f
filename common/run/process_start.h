// What both programs do first, before they read their command line.
#pragma once

// Prepares the process for a run (the standard descriptors and the signals of the platform
// layer). Prints the fatal message and returns false when that cannot be done.
bool prepare_process_for_run();
