// The fault-injection sweep: every system call that a run makes on files and consoles is made
// to fail once, in turn, with each error that the call can really return, and the run is
// checked against the failure rules. A split, a join, an -info report, an interactive split
// and join, and a split, a join and an -info report with a checksum list each run once without
// faults (the reference), then under
//   strace -e inject=CALL:error=ERRNO:when=N
// for every CALL of the table below and N from 1 until the injection no longer fires. The
// calls that the dynamic loader makes before main are not the run's: counting starts at the
// run's first own call, the check of descriptor 0 with which both programs start. After every
// run:
// - a run that reports success (the split's summary and hint; a join's status 0; a complete
//   -info report with status 0) left exactly the files of the reference run;
// - a run that fails printed one line beginning "Fatal error", ended with status 1, changed no
//   input file, and every file it left holds a prefix of what the reference run wrote (part 01
//   of a split with zeros in place of its count: the split did not finish);
// - a split that fails leaves no set that joins as another file: the join of what it left is
//   refused, or rebuilds the source byte for byte;
// - a write or a close (or an in-kernel copy) that failed on a part file or the rebuilt file
//   never ends in success: on a network disk a failed close means the bytes may not be there;
// - an interrupted call (EINTR) is survived: the same files, status and messages as without
//   faults; so is an in-kernel copy that the host does not offer (EINVAL from either splice,
//   EXDEV or EOPNOTSUPP from copy_file_range, no pipe, a file system that cannot be asked) and a
//   read-ahead hint that fails: the buffer moves what the copy left, byte for byte, the bytes a
//   splice took from the source and did not deliver included;
// - nothing hangs: every run has a time limit.
// The parts are 100 K, so that the in-kernel copy splices their data (where splice is used: the
// local file systems of splice_pays_on) and copy_file_range takes the last part's. Every row of
// the table whose call the scenario must make is swept: a row that never fires fails the sweep.
#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"
#include "hand_made_parts.h"

namespace cli {
namespace {

// One system call, and the errors it can really return on files and consoles. Where the run
// makes the call only on one path, `path` is a fault that keeps it there for the whole run.
struct CallFaults {
  const char* call;
  std::vector<const char*> errors;
  const char* path = "";
};

const std::vector<CallFaults>& call_faults() {
  static const std::vector<CallFaults> table = {
      {"open", {"EACCES", "EMFILE", "EIO", "ENOSPC", "EINTR"}},
      {"openat", {"EACCES", "EMFILE", "EIO", "ENOSPC", "EINTR"}},
      {"read", {"EIO", "EINTR"}},
      {"write", {"EIO", "ENOSPC", "EINTR"}},
      {"close", {"EIO", "ENOSPC", "EINTR"}},
      {"lseek", {"EIO", "EINTR"}},
      {"fcntl", {"EINTR"}},
      {"fstat", {"EIO"}},
      {"newfstatat", {"EIO", "EACCES"}},
      {"fstatfs", {"EIO"}},
      {"fadvise64", {"EINVAL", "ESPIPE"}},
      // Splice is the in-kernel copy on the file systems where it pays (ext4, xfs, btrfs, tmpfs);
      // an unknown file system, as fstatfs tells when it fails, gets copy_file_range.
      {"copy_file_range",
       {"EIO", "ENOSPC", "EXDEV", "EOPNOTSUPP", "EINTR"},
       "fstatfs:error=EIO:when=1+"},
      {"pipe2", {"EMFILE"}},
      // A part is emptied only after its open is checked; the rebuilt file and the checksum
      // list take their names last.
      {"ftruncate", {"EIO", "EPERM"}},
      {"rename", {"EIO", "ENOSPC", "EACCES"}},
      // The rebuilt file's bits once it is complete; the flush of a replacement before its
      // rename, and of its directory after it.
      {"fchmod", {"EPERM", "EIO"}},
      {"fsync", {"EIO", "ENOSPC", "EINTR"}},
      {"splice", {"EIO", "ENOSPC", "EINVAL", "EINTR"}},
  };
  return table;
}

// The calls after which a failure of the file written means its bytes may not be there.
bool is_write_of_data(const std::string& call, const std::string& error) {
  return (call == "write" || call == "close" || call == "copy_file_range" || call == "splice" ||
          call == "fsync") &&
         (error == "EIO" || error == "ENOSPC");
}

// The files of a directory tree: relative path to bytes; a directory is its path with '/'.
using Tree = std::map<std::string, std::string>;

void snapshot(const std::string& root, const std::string& relative, Tree& tree) {
  DIR* dir = opendir((root + "/" + relative).c_str());
  if (dir == nullptr) {
    return;
  }
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    const std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat st;
    if (lstat((root + "/" + path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      tree[path + "/"] = "";
      snapshot(root, path, tree);
    } else {
      tree[path] = read_whole_file(root + "/" + path);
    }
  }
  closedir(dir);
}

Tree snapshot(const std::string& root) {
  Tree tree;
  snapshot(root, "", tree);
  return tree;
}

void materialize(const std::string& root, const Tree& tree) {
  mkdir(root.c_str(), 0777);
  for (const auto& [path, bytes] : tree) {
    if (!path.empty() && path.back() == '/') {
      mkdir((root + "/" + path).c_str(), 0777);
    } else {
      std::ofstream(root + "/" + path, std::ios::binary) << bytes;
    }
  }
}

// How a run tells success.
enum class Product { split, join, report };

struct Scenario {
  const char* name;
  bool splitter;
  std::vector<std::string> arguments;
  std::string answers;  // standard input
  Product product;
  bool set_in_directories;           // the set lies in A/ (parts 01, 02) and B/ (part 03)
  bool with_checksum_list = false;   // the set has its checksum list, SOURCE.sha256
  bool output_exists = false;        // an older SOURCE.DAT stands where the join writes
  bool with_recovery_files = false;  // the set has two recovery files (in A/ when in directories)
                                     // and has lost part 02
};

// True when the run moves its data through its own buffers, which it hashes: a split with
// -checksum or -recovery, a join or report of a set with a list, and an interactive join, which
// may find a list beside a later part.
bool hashes_what_it_moves(const Scenario& s) {
  const auto given = [&s](const char* option) {
    return std::find(s.arguments.begin(), s.arguments.end(), option) != s.arguments.end();
  };
  return s.with_checksum_list || (!s.splitter && s.set_in_directories) || given("-checksum") ||
         given("-recovery");
}

const std::vector<std::string> kSetNames = {"SOURCE01.spt", "SOURCE02.spt", "SOURCE03.spt"};

// The source of every scenario: three parts of 100 K, the last one 45255 bytes long. Each part's
// data passes the buffer in several chunks, or the in-kernel copy in one call.
std::string sweep_source() {
  return pattern_bytes(250000, 77);
}

// The inputs of a scenario: SOURCE.DAT for a split; for a join, its set of three parts.
Tree scenario_inputs(const Scenario& s, const std::string& work) {
  const std::string source = sweep_source();
  Tree inputs;
  if (s.set_in_directories) {
    inputs["A/"] = "";
    inputs["B/"] = "";
  }
  if (s.splitter) {
    inputs["SOURCE.DAT"] = source;
    return inputs;
  }
  if (s.output_exists) {
    inputs["SOURCE.DAT"] = "an older SOURCE.DAT\n";
  }
  const std::string maker = work + "/maker";
  materialize(maker, {{"SOURCE.DAT", source}});
  if (s.with_recovery_files) {
    run(cutpart_program(), {"-f", "100", "-recovery", "2", "SOURCE.DAT"}, maker);
    // Beside part 01, where an interactive join finds them before it asks for the lost part.
    const std::string beside_part_01 = s.set_in_directories ? "A/" : "";
    for (const char* name : {"SOURCE.sha256", "SOURCE.rec01", "SOURCE.rec02"}) {
      inputs[beside_part_01 + name] = read_whole_file(maker + "/" + name);
    }
  } else if (s.with_checksum_list) {
    run(cutpart_program(), {"-f", "100", "-checksum", "SOURCE.DAT"}, maker);
    inputs["SOURCE.sha256"] = read_whole_file(maker + "/SOURCE.sha256");
  } else {
    run(cutpart_program(), {"-f", "100", "SOURCE.DAT"}, maker);
  }
  for (size_t i = 0; i < kSetNames.size(); ++i) {
    if (s.with_recovery_files && i == 1) {
      continue;  // part 02 is lost: the join rebuilds it
    }
    const std::string directory = !s.set_in_directories ? "" : i < 2 ? "A/" : "B/";
    inputs[directory + kSetNames[i]] = read_whole_file(maker + "/" + kSetNames[i]);
  }
  remove_tree(maker);
  return inputs;
}

// A run of the scenario: its result, the files it left, and the strace lines of the calls
// whose faults were injected.
struct SweepRun {
  RunResult result;
  Tree files;
  std::vector<std::string> injected_lines;

  // The line of the injected call of that name; empty when none was injected.
  std::string injected(const std::string& call) const {
    for (const std::string& line : injected_lines) {
      if (line.rfind(call + "(", 0) == 0) {
        return line;
      }
    }
    return "";
  }
};

// How often a run calls each system call: in the dynamic loader before the run's first own
// call (fcntl on descriptor 0), and in the run.
struct CallCounts {
  std::map<std::string, int> before_run;
  std::map<std::string, int> in_run;
};

class FaultSweep : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    FIND_STRACE_OR_SKIP(strace_);
    work_ = make_scratch_directory("partset-sweep");
    ASSERT_FALSE(work_.empty());
    answers_ = work_ + "/answers";
    std::ofstream(answers_, std::ios::binary) << GetParam().answers;
    inputs_ = scenario_inputs(GetParam(), work_);
  }

  void TearDown() override {
    if (!work_.empty()) {
      remove_tree(work_);
    }
  }

  // The scenarios this process swept and their injected runs, totalled once all are done
  // (CTest runs one scenario a process: its own line already gives the count).
  static inline int scenarios_swept_ = 0;
  static inline int injected_runs_in_all_ = 0;
  static void TearDownTestSuite() {
    if (scenarios_swept_ > 1) {
      std::printf("fault sweep, %d scenarios: %d injected runs in all\n", scenarios_swept_,
                  injected_runs_in_all_);
    }
  }

  std::vector<std::string> program_command() const {
    const Scenario& s = GetParam();
    std::vector<std::string> command = {s.splitter ? cutpart_program() : sewpart_program()};
    command.insert(command.end(), s.arguments.begin(), s.arguments.end());
    return command;
  }

  // Runs the scenario in a fresh copy of its inputs, under `strace_arguments` (none: no strace).
  SweepRun run(const std::vector<std::string>& strace_arguments, const std::string& log) {
    const std::string dir = work_ + "/run";
    remove_tree(dir);
    materialize(dir, inputs_);
    std::vector<std::string> command;
    if (!strace_arguments.empty()) {
      command = {strace_, "-qq", "-y", "-o", log};
      command.insert(command.end(), strace_arguments.begin(), strace_arguments.end());
    }
    const std::vector<std::string> program = program_command();
    command.insert(command.end(), program.begin(), program.end());
    RunOptions options;
    options.input_file = answers_;
    options.environment = traced_environment();
    options.time_limit_seconds = 20;
    SweepRun done;
    done.result = run_command(command, dir, options);
    done.files = snapshot(dir);
    if (!log.empty()) {
      std::istringstream lines(read_whole_file(log));
      for (std::string line; std::getline(lines, line);) {
        if (line.find("(INJECTED)") != std::string::npos) {
          done.injected_lines.push_back(line);
        }
      }
    }
    remove_tree(dir);
    return done;
  }

  // Joins what a failed split left, as a user would (in an interactive run, answering the
  // questions so that the parts are found where the split wrote them). What is wrong with the
  // join; empty when it is refused, or rebuilds the source byte for byte.
  std::string join_of_what_is_left(const Tree& files) {
    const std::string dir = work_ + "/left";
    remove_tree(dir);
    materialize(dir, files);
    const bool interactive = GetParam().set_in_directories;
    RunOptions options;
    options.input = interactive ? "\nB\n" : "";
    options.time_limit_seconds = 20;
    const RunResult join = cli::run(
        sewpart_program(),
        interactive ? std::vector<std::string>{"-i", "-filename", "OUT.DAT", "A\\SOURCE01.spt"}
                    : std::vector<std::string>{"-filename", "OUT.DAT", "SOURCE01.spt"},
        dir, options);
    const std::string rebuilt = read_whole_file(dir + "/OUT.DAT");
    remove_tree(dir);
    if (join.status != 0 || rebuilt == sweep_source()) {
      return "";
    }
    return "the split failed, yet the join of what it left ended with status 0 and another file";
  }

  // The calls of a run kept on `path` (a fault as in CallFaults; empty for none).
  CallCounts count_calls(const std::string& path) {
    std::string names = "fcntl";
    for (const CallFaults& c : call_faults()) {
      names += std::string(",?") + c.call;
    }
    std::vector<std::string> arguments = {"-e", "trace=" + names};
    if (!path.empty()) {
      arguments.insert(arguments.end(), {"-e", "inject=" + path});
    }
    const std::string log = work_ + "/count.log";
    run(arguments, log);
    std::istringstream lines(read_whole_file(log));
    CallCounts counts;
    bool started = false;
    for (std::string line; std::getline(lines, line);) {
      const std::string name = line.substr(0, line.find('('));
      if (!started && line.rfind("fcntl(0", 0) == 0) {
        started = true;
      }
      ++(started ? counts.in_run : counts.before_run)[name];
    }
    EXPECT_TRUE(started) << "the run's first own call (fcntl on descriptor 0) was not seen";
    return counts;
  }

  std::string strace_;
  std::string work_;
  std::string answers_;
  Tree inputs_;
};

// --- The rules -------------------------------------------------------------------------------

int fatal_lines(const std::string& err) {
  std::istringstream lines(err);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Fatal error", 0) == 0) {
      ++count;
    }
  }
  return count;
}

bool reports_success(Product product, const SweepRun& run, const SweepRun& reference) {
  switch (product) {
    case Product::split:
      return run.result.err.find(reference.result.err) != std::string::npos;
    case Product::join:
      return run.result.status == 0;
    case Product::report:
      return run.result.status == 0 && run.result.out == reference.result.out;
  }
  return false;
}

// The output files (parts or the rebuilt file) that a strace line names.
bool names_an_output(const std::string& line, const Tree& inputs, const Tree& reference) {
  for (const auto& [path, bytes] : reference) {
    if (inputs.count(path) == 0 && line.find("/run/" + path + ">") != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool is_prefix(const std::string& bytes, const std::string& whole) {
  return bytes.size() <= whole.size() && whole.compare(0, bytes.size(), bytes) == 0;
}

bool is_part_01(const std::string& path) {
  return path.size() >= 12 && path.compare(path.size() - 12, 12, "SOURCE01.spt") == 0;
}

// The file systems on which the in-kernel copy splices (the programs' own list, in
// kernel_copy_linux.cpp): on these the splice rows must fire.
const std::vector<uint32_t> kFileSystemsThatSplice = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,
                                                      BTRFS_SUPER_MAGIC, TMPFS_MAGIC};

bool splice_is_used_in(const std::string& directory) {
  struct statfs fs;
  return statfs(directory.c_str(), &fs) == 0 &&
         std::find(kFileSystemsThatSplice.begin(), kFileSystemsThatSplice.end(),
                   static_cast<uint32_t>(fs.f_type)) != kFileSystemsThatSplice.end();
}

// The calls that a scenario's run must make, so that their rows are swept: the file and console
// calls of every run, the reads of a report (headers) or of the buffer, and, unless it is turned
// off, the in-kernel copy of a run that moves data (through splice where that is used).
std::vector<std::string> calls_the_run_must_make(const Scenario& s, const std::string& work) {
  std::vector<std::string> calls = {"openat", "write", "close", "newfstatat"};
  const char* no_kernel_copy = std::getenv("PARTSET_NO_KERNEL_COPY");
  const bool kernel_copy = no_kernel_copy == nullptr || std::string(no_kernel_copy) != "1";
  if (s.product == Product::report || !kernel_copy || hashes_what_it_moves(s)) {
    calls.push_back("read");
  }
  if (s.product == Product::report) {
    return calls;
  }
  calls.push_back("fadvise64");
  if (s.product == Product::join) {
    calls.push_back("fchmod");
  }
  if (s.output_exists) {
    calls.push_back("fsync");
  }
  if (kernel_copy && !hashes_what_it_moves(s)) {
    calls.push_back("copy_file_range");
    if (splice_is_used_in(work)) {
      calls.insert(calls.end(), {"fstatfs", "pipe2", "splice"});
    }
  }
  return calls;
}

// True when a run must end exactly as without faults after `call` failed with `error`: an
// interrupted call is made again, and a copy the host does not offer, or a hint it refuses,
// leaves the data to the buffer.
bool must_be_survived(const std::string& call, const std::string& error) {
  static const std::vector<std::pair<std::string, std::string>> not_offered = {
      {"splice", "EINVAL"},    {"copy_file_range", "EXDEV"}, {"copy_file_range", "EOPNOTSUPP"},
      {"pipe2", "EMFILE"},     {"fstatfs", "EIO"},           {"fadvise64", "EINVAL"},
      {"fadvise64", "ESPIPE"},
  };
  return error == "EINTR" || std::find(not_offered.begin(), not_offered.end(),
                                       std::make_pair(call, error)) != not_offered.end();
}

// A flush of the directory (its open or its fsync) fails only after the rebuilt file has taken
// the output name, whole: the run fails, since the replacement may not survive a crash, and the
// name holds what a run without faults leaves there.
bool directory_flush_failed(const std::string& call, const std::string& injected) {
  return injected.find("O_DIRECTORY") != std::string::npos ||
         (call == "fsync" && injected.find("/run>)") != std::string::npos);
}

// With recovery files, a part that a fault keeps from being opened or read is lost like a
// missing one: a report that says so, and that the set can still be repaired, ends with status
// 0 (the join rebuilds the part then), and leaves the files as they were.
bool reports_an_unread_part_as_repairable(const SweepRun& run, const SweepRun& reference) {
  const std::string& out = run.result.out;
  const auto has = [&out](const char* text) { return out.find(text) != std::string::npos; };
  const char repairable[] = "The set can be repaired";
  return reference.result.out.find(repairable) != std::string::npos && has(repairable) &&
         (has(", cannot be read\n") || has(", cannot be opened\n")) && run.files == reference.files;
}

// What is wrong with a run; empty when it keeps every rule.
std::string broken_rule(Product product, const std::string& call, const std::string& error,
                        const std::string& injected, const SweepRun& run, const SweepRun& reference,
                        const Tree& inputs) {
  const RunResult& r = run.result;
  if (r.timed_out) {
    return "the run hung";
  }
  if (r.signal != 0) {
    return "killed by signal " + std::to_string(r.signal);
  }
  if (must_be_survived(call, error)) {
    if (r.status != reference.result.status || run.files != reference.files ||
        r.out != reference.result.out || r.err != reference.result.err) {
      return "a call that failed with " + error +
             " must be survived, with the same files, status and messages as without faults; "
             "status " +
             std::to_string(r.status) + ", standard error: " + r.err;
    }
    return "";
  }
  if (reports_success(product, run, reference)) {
    if (run.files != reference.files) {
      return "reported success but left other files than a run without faults";
    }
    if (is_write_of_data(call, error) && names_an_output(injected, inputs, reference.files)) {
      return "a failed write or close of an output file ended in success";
    }
    return "";
  }
  if (product == Product::report && r.status == 0) {
    return reports_an_unread_part_as_repairable(run, reference)
               ? ""
               : "status 0 with an incomplete report";
  }
  if (r.status != 1 || fatal_lines(r.err) != 1) {
    return "a failed run must print one \"Fatal error\" line and end with status 1; status " +
           std::to_string(r.status) + ", standard error: " + r.err;
  }
  for (const auto& [path, bytes] : run.files) {
    if (const auto input = inputs.find(path); input != inputs.end()) {
      if (input->second != bytes &&
          !(directory_flush_failed(call, injected) && reference.files.at(path) == bytes)) {
        return "input file " + path + " was changed";
      }
      continue;
    }
    const auto written = reference.files.find(path);
    if (written == reference.files.end()) {
      return "left a file that a run without faults does not write: " + path;
    }
    if (!is_prefix(bytes, written->second) &&
        !(is_part_01(path) && is_prefix(bytes, unfinished_part_01(written->second)))) {
      return path + " does not hold a prefix of what a run without faults writes";
    }
  }
  for (const auto& [path, bytes] : inputs) {
    if (run.files.count(path) == 0) {
      return "input file " + path + " is gone";
    }
  }
  return "";
}

TEST_P(FaultSweep, EveryFailedCallEndsAsTheRulesSay) {
  const Scenario& s = GetParam();
  const auto started = std::chrono::steady_clock::now();
  const SweepRun reference = run({}, "");
  ASSERT_FALSE(reference.result.timed_out);
  ASSERT_EQ(reference.result.status, s.product == Product::split ? 1 : 0) << reference.result.err;
  ASSERT_EQ(fatal_lines(reference.result.err), 0) << reference.result.err;

  std::map<std::string, CallCounts> counts_on_path;
  const std::string log = work_ + "/trace.log";
  const std::vector<std::string> must_make = calls_the_run_must_make(s, work_);
  int injected_runs = 0;
  std::string calls;
  std::string not_made;
  std::vector<std::string> broken;
  for (const CallFaults& c : call_faults()) {
    if (counts_on_path.count(c.path) == 0) {
      counts_on_path[c.path] = count_calls(c.path);
    }
    CallCounts& counts = counts_on_path[c.path];
    if (counts.in_run[c.call] == 0) {
      not_made += std::string(" ") + c.call;
      if (std::find(must_make.begin(), must_make.end(), c.call) != must_make.end()) {
        broken.push_back(std::string(c.call) + (*c.path ? " (with " : "") + c.path +
                         (*c.path ? ")" : "") + " is never made: its row was not swept");
      }
      continue;
    }
    calls += " " + std::string(c.call) + "=" + std::to_string(counts.in_run[c.call]);
    std::vector<std::string> path_fault;
    std::string traced = c.call;
    if (*c.path != '\0') {
      path_fault = {"-e", std::string("inject=") + c.path};
      traced += "," + std::string(c.path, std::string(c.path).find(':'));
    }
    for (const char* error : c.errors) {
      for (int n = 1;; ++n) {
        const std::string when = std::to_string(counts.before_run[c.call] + n);
        const std::string inject = std::string(c.call) + ":error=" + error + ":when=" + when;
        std::vector<std::string> arguments = {"-e", "trace=" + traced, "-e", "inject=" + inject};
        arguments.insert(arguments.end(), path_fault.begin(), path_fault.end());
        const SweepRun faulty = run(arguments, log);
        const std::string injected = faulty.injected(c.call);
        if (injected.empty()) {
          EXPECT_GT(n, 1) << c.call << " with " << error << " never fired";
          break;
        }
        ++injected_runs;
        std::string rule =
            broken_rule(s.product, c.call, error, injected, faulty, reference, inputs_);
        if (rule.empty() && s.product == Product::split &&
            !reports_success(s.product, faulty, reference)) {
          rule = join_of_what_is_left(faulty.files);
        }
        if (!rule.empty()) {
          broken.push_back("inject=" + inject + (*c.path ? " and " : "") + c.path + " (" +
                           injected + "): " + rule);
        }
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "fault sweep %s: %d injected runs in %.1f s; calls of the run:%s; not made (not "
      "swept):%s\n",
      s.name, injected_runs, seconds, calls.c_str(), not_made.empty() ? " none" : not_made.c_str());
  RecordProperty("injected_runs", injected_runs);
  ++scenarios_swept_;
  injected_runs_in_all_ += injected_runs;
  EXPECT_GT(injected_runs, 0);
  std::string listing;
  for (const std::string& line : broken) {
    listing += "  " + line + "\n";
  }
  EXPECT_TRUE(broken.empty()) << broken.size() << " of " << injected_runs
                              << " injected runs broke a rule:\n"
                              << listing;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FaultSweep,
    ::testing::Values(
        Scenario{"Split", true, {"-f", "100", "SOURCE.DAT"}, "", Product::split, false},
        Scenario{"Join", false, {"SOURCE01.spt"}, "", Product::join, false},
        Scenario{"Info", false, {"-info", "SOURCE01.spt"}, "", Product::report, false},
        Scenario{"InteractiveSplit",
                 true,
                 {"-f", "100", "-i", "SOURCE.DAT"},
                 "A\n\nB\n",
                 Product::split,
                 true},
        Scenario{"InteractiveJoin", false, {"-i", "A\\SOURCE01.spt"}, "\nB\n", Product::join, true},
        Scenario{"ChecksumSplit",
                 true,
                 {"-f", "100", "-checksum", "SOURCE.DAT"},
                 "",
                 Product::split,
                 false},
        Scenario{"ChecksumJoin", false, {"SOURCE01.spt"}, "", Product::join, false, true},
        Scenario{
            "ChecksumJoinOverAFile", false, {"SOURCE01.spt"}, "", Product::join, false, true, true},
        Scenario{
            "ChecksumInfo", false, {"-info", "SOURCE01.spt"}, "", Product::report, false, true},
        Scenario{"RecoverySplit",
                 true,
                 {"-f", "100", "-recovery", "2", "SOURCE.DAT"},
                 "",
                 Product::split,
                 false},
        Scenario{
            "RecoveryJoin", false, {"SOURCE01.spt"}, "", Product::join, false, true, false, true},
        Scenario{"InteractiveRecoveryJoin",
                 false,
                 {"-i", "A\\SOURCE01.spt"},
                 "\nB\n",
                 Product::join,
                 true,
                 true,
                 false,
                 true},
        Scenario{"RecoveryInfo",
                 false,
                 {"-info", "SOURCE01.spt"},
                 "",
                 Product::report,
                 false,
                 true,
                 false,
                 true}),
    CaseName());

}  // namespace
}  // namespace cli
