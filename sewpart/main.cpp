// sewpart: checks the headers of a part set made by cutpart and joins the parts back into the
// file, or with -info reports what the set holds.
#include <string>
#include <vector>

#include "exit_status.h"
#include "join_program.h"
#include "run/memory_reserve.h"

namespace {

int run_program(int argc, char** argv) {
  return join_exit_status(run_sewpart(std::vector<std::string>(argv, argv + argc)));
}

}  // namespace

int main(int argc, char** argv) {
  return run_reporting_lack_of_memory(run_program, argc, argv, kJoinFailedStatus);
}
