// Memory kept aside for the report of its own lack. When an allocation finds no memory, even
// the exception that tells it needs a little: the block set aside here is given back first, so
// that the failure is thrown as std::bad_alloc, caught by the program's main and reported,
// never ending the process with an abort.
#pragma once

// Runs `program` (a program's run from its command line to its exit status) with the block set
// aside: an allocation that finds no memory anywhere in it ends the run with the message
// "Fatal error, the program ran out of memory; ..." and `failed_status`.
int run_reporting_lack_of_memory(int (*program)(int argc, char** argv), int argc, char** argv,
                                 int failed_status);
