// cutpart: cuts a file into a numbered set of part files that sewpart joins back.
#include <string>
#include <vector>

#include "exit_status.h"
#include "run/memory_reserve.h"
#include "split_program.h"

namespace {

int run_program(int argc, char** argv) {
  return split_exit_status(run_cutpart(std::vector<std::string>(argv, argv + argc)));
}

}  // namespace

int main(int argc, char** argv) {
  return run_reporting_lack_of_memory(run_program, argc, argv, kSplitFailedStatus);
}
