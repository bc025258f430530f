// The kill sweep: a split is killed at every call that writes or copies data, in turn, under
//   strace -e inject=CALL:signal=KILL:when=N
// for CALL in write, copy_file_range and splice and N from 1 to the number of such calls a
// whole split makes; then what it left is joined, as a user would. The join must refuse it, or
// rebuild the source byte for byte: never end with status 0 and another file. The parts are
// 100 K, so that their data go through the in-kernel copy (splice where it pays) as well as,
// with the copy turned off, through the buffer.
//
// A third scenario writes two recovery files too (-recovery 2): they are put in place last, so a
// killed split leaves none that would rebuild its unfinished parts.
//
// A second scenario cuts the file over an older set of the same name and size (another version
// of the file): a killed split leaves new parts beside old ones, which must not join either. A
// kill before the split touched any part leaves the older set whole, which joins as what it is.
// Two more do the same with -checksum, whose list is written last.
//
// A join with a checksum list over an older file is killed the same way, at every write, flush
// (of the rebuilt file and of its directory), change of permission bits and rename: the output
// name must hold the older file or the whole rebuilt one, never anything else, and the set and
// its list stay as they were; only the temporary file may be left beside them.
//
// A join that rebuilds a lost part from the recovery files is ended at every write too: by
// SIGKILL, which no program can catch, in a plain join, whose own copy of the rebuilt part has
// no name while its bytes are written, so that none is ever left; and by SIGTERM with -repair,
// which writes the part back under a temporary name beside the set and removes that file when a
// signal ends the run.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_harness.h"
#include "fault_injection.h"

namespace cli {
namespace {

const std::vector<std::string> kKilledCalls = {"write", "copy_file_range", "splice"};
const std::vector<std::string> kSplit = {"-filesize", "100", "SOURCE.DAT"};
const std::vector<std::string> kSplitWithList = {"-filesize", "100", "-checksum", "SOURCE.DAT"};
constexpr size_t kSourceSize = 250000;  // three parts: 102400, 102400 and 45255 bytes

const std::vector<std::string> kSplitWithRecovery = {"-filesize", "100", "-recovery", "2",
                                                     "SOURCE.DAT"};

struct KillScenario {
  const char* name;
  bool over_an_older_set;
  bool with_checksum_list = false;
  bool with_recovery_files = false;
};

class KillSweep : public CliTest, public ::testing::WithParamInterface<KillScenario> {
 protected:
  void SetUp() override {
    FIND_STRACE_OR_SKIP(strace_);
    CliTest::SetUp();
    source_ = pattern_bytes(kSourceSize, 61);
    older_ = pattern_bytes(kSourceSize, 62);
    older_parts_ = parts_of(older_);
  }

  const std::vector<std::string>& split_arguments() const {
    if (GetParam().with_recovery_files) {
      return kSplitWithRecovery;
    }
    return GetParam().with_checksum_list ? kSplitWithList : kSplit;
  }

  // The part files that a whole split of `bytes` writes, by name.
  std::map<std::string, std::string> parts_of(const std::string& bytes) {
    write_file("SOURCE.DAT", bytes);
    EXPECT_EQ(cutpart(split_arguments()).status, 1);
    std::map<std::string, std::string> parts;
    for (const std::string& name : part_names()) {
      parts[name] = read_file(name);
      std::remove(path(name).c_str());
    }
    return parts;
  }

  // The files of the directory other than the source and the rebuilt file.
  std::vector<std::string> part_names() const {
    std::vector<std::string> names;
    for (const std::string& name : files()) {
      if (name != "SOURCE.DAT" && name != "OUT.DAT") {
        names.push_back(name);
      }
    }
    return names;
  }

  // The directory as the split starts: the source, and the older set when the scenario has one.
  void prepare_directory() {
    for (const std::string& name : files()) {
      std::remove(path(name).c_str());
    }
    write_file("SOURCE.DAT", source_);
    if (GetParam().over_an_older_set) {
      for (const auto& [name, bytes] : older_parts_) {
        write_file(name, bytes);
      }
    }
  }

  // How often a whole split makes each call.
  std::map<std::string, int> count_calls() {
    prepare_directory();
    const std::string log = path("calls.log");
    std::string traced;
    for (const std::string& call : kKilledCalls) {
      traced += (traced.empty() ? "" : ",") + call;
    }
    std::vector<std::string> command = {strace_,          "-qq", "-o", log, "-e", "trace=" + traced,
                                        cutpart_program()};
    command.insert(command.end(), split_arguments().begin(), split_arguments().end());
    run_command(command, dir_, traced_run_options());
    std::map<std::string, int> counts;
    std::istringstream lines(read_whole_file(log));
    for (std::string line; std::getline(lines, line);) {
      ++counts[line.substr(0, line.find('('))];
    }
    std::remove(log.c_str());
    return counts;
  }

  // Kills the split at the `n`th `call`. False when the split was not killed (the call was not
  // made that often).
  bool split_killed_at(const std::string& call, int n) {
    prepare_directory();
    std::vector<std::string> command = {strace_,
                                        "-qq",
                                        "-o",
                                        "/dev/null",
                                        "-e",
                                        "trace=" + call,
                                        "-e",
                                        "inject=" + call + ":signal=KILL:when=" + std::to_string(n),
                                        cutpart_program()};
    command.insert(command.end(), split_arguments().begin(), split_arguments().end());
    const RunResult r = run_command(command, dir_, traced_run_options());
    return r.signal == SIGKILL || r.status == 128 + SIGKILL;
  }

  // True when every part file is the older set's, as it was before the split.
  bool older_set_untouched() const {
    const std::vector<std::string> names = part_names();
    if (names.size() != older_parts_.size()) {
      return false;
    }
    for (const std::string& name : names) {
      const auto older = older_parts_.find(name);
      if (older == older_parts_.end() || read_file(name) != older->second) {
        return false;
      }
    }
    return true;
  }

  // What is wrong with the join of what the killed split left; empty when nothing is.
  std::string join_of_what_is_left() {
    const RunResult join = sewpart({"-filename", "OUT.DAT", "SOURCE01.spt"});
    if (join.status == 0) {
      const std::string rebuilt = read_file("OUT.DAT");
      if (rebuilt == source_) {
        return "";
      }
      if (GetParam().over_an_older_set && rebuilt == older_ && older_set_untouched()) {
        return "";
      }
      return "the join ended with status 0 and a file that is not the source (" +
             std::to_string(rebuilt.size()) + " bytes)";
    }
    if (join.status != 1 || join.err.rfind("Fatal error", 0) != 0) {
      return "a refused join must print a \"Fatal error\" line and end with status 1; status " +
             std::to_string(join.status) + ", standard error: " + join.err;
    }
    return "";
  }

  std::string strace_;
  std::string source_;
  std::string older_;
  std::map<std::string, std::string> older_parts_;
};

TEST_P(KillSweep, WhatAKilledSplitLeavesIsRefusedOrWhole) {
  const auto started = std::chrono::steady_clock::now();
  const std::map<std::string, int> counts = count_calls();
  ASSERT_GT(counts.count("write"), 0u) << "a split writes";

  int kills = 0;
  std::string calls;
  std::vector<std::string> broken;
  for (const auto& [call, count] : counts) {
    calls += " " + call + "=" + std::to_string(count);
    for (int n = 1; n <= count; ++n) {
      if (!split_killed_at(call, n)) {
        broken.push_back(call + " " + std::to_string(n) + ": the split was not killed");
        continue;
      }
      ++kills;
      const std::string rule = join_of_what_is_left();
      if (!rule.empty()) {
        broken.push_back("killed at " + call + " " + std::to_string(n) + ": " + rule);
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("kill sweep %s: %d killed splits in %.1f s; calls of the split:%s\n", GetParam().name,
              kills, seconds, calls.c_str());
  RecordProperty("killed_splits", kills);
  std::string listing;
  for (const std::string& line : broken) {
    listing += "  " + line + "\n";
  }
  EXPECT_TRUE(broken.empty()) << broken.size() << " of " << kills << " kills broke a rule:\n"
                              << listing;
}

INSTANTIATE_TEST_SUITE_P(
    Splits, KillSweep,
    ::testing::Values(KillScenario{"FreshDirectory", false}, KillScenario{"OverAnOlderSet", true},
                      KillScenario{"WithListInAFreshDirectory", false, true},
                      KillScenario{"WithListOverAnOlderSet", true, true},
                      KillScenario{"WithRecoveryFilesInAFreshDirectory", false, false, true}),
    CaseName());

const std::vector<std::string> kKilledJoinCalls = {"write", "fchmod", "fsync", "rename"};

class KillJoinSweep : public CliTest {
 protected:
  void SetUp() override {
    FIND_STRACE_OR_SKIP(strace_);
    CliTest::SetUp();
    source_ = pattern_bytes(kSourceSize, 63);
    write_file("SOURCE.DAT", source_);
    ASSERT_EQ(cutpart(kSplitWithList).status, 1);
    for (const std::string& name : files()) {
      if (name != "SOURCE.DAT") {
        set_[name] = read_file(name);
      }
    }
  }

  // The set, its list, and an older SOURCE.DAT where the join writes.
  void prepare_directory() {
    for (const std::string& name : files()) {
      std::remove(path(name).c_str());
    }
    for (const auto& [name, bytes] : set_) {
      write_file(name, bytes);
    }
    write_file("SOURCE.DAT", kOlder);
  }

  std::vector<std::string> traced_join(const std::string& call, const std::string& fault) const {
    return {strace_,
            "-qq",
            "-o",
            "/dev/null",
            "-e",
            "trace=" + call,
            "-e",
            "inject=" + fault,
            sewpart_program(),
            "SOURCE01.spt"};
  }

  // What is wrong with the directory a killed join left; empty when nothing is.
  std::string what_is_wrong() const {
    const std::string output = read_file("SOURCE.DAT");
    if (output != kOlder && output != source_) {
      return "SOURCE.DAT holds neither the older file nor the rebuilt one (" +
             std::to_string(output.size()) + " bytes)";
    }
    for (const std::string& name : files()) {
      const auto part = set_.find(name);
      if (part != set_.end() && read_file(name) != part->second) {
        return name + " changed";
      }
      if (part == set_.end() && name != "SOURCE.DAT" && name.rfind("sewpart-", 0) != 0) {
        return "left " + name;
      }
    }
    return "";
  }

  static constexpr const char* kOlder = "an older SOURCE.DAT\n";
  std::string strace_;
  std::string source_;
  std::map<std::string, std::string> set_;  // the parts and the list, by name
};

TEST_F(KillJoinSweep, WhatAKilledJoinLeavesIsTheOlderFileOrTheWholeNewOne) {
  std::map<std::string, int> counts;
  for (const std::string& call : kKilledJoinCalls) {
    prepare_directory();
    const std::string log = path("calls.log");
    run_command(
        {strace_, "-qq", "-o", log, "-e", "trace=" + call, sewpart_program(), "SOURCE01.spt"}, dir_,
        traced_run_options());
    std::istringstream lines(read_whole_file(log));
    for (std::string line; std::getline(lines, line);) {
      ++counts[call];
    }
    std::remove(log.c_str());
  }
  ASSERT_EQ(counts["fsync"], 2) << "the rebuilt file and its directory are flushed";
  ASSERT_EQ(counts["rename"], 1);

  int kills = 0;
  std::vector<std::string> broken;
  for (const auto& [call, count] : counts) {
    for (int n = 1; n <= count; ++n) {
      prepare_directory();
      const RunResult r =
          run_command(traced_join(call, call + ":signal=KILL:when=" + std::to_string(n)), dir_,
                      traced_run_options());
      if (r.signal != SIGKILL && r.status != 128 + SIGKILL) {
        broken.push_back(call + " " + std::to_string(n) + ": the join was not killed");
        continue;
      }
      ++kills;
      const std::string wrong = what_is_wrong();
      if (!wrong.empty()) {
        broken.push_back("killed at " + call + " " + std::to_string(n) + ": " + wrong);
      }
    }
  }
  std::printf("kill sweep of the checked join: %d killed joins\n", kills);
  std::string listing;
  for (const std::string& line : broken) {
    listing += "  " + line + "\n";
  }
  EXPECT_TRUE(broken.empty()) << broken.size() << " of " << kills << " kills broke a rule:\n"
                              << listing;
}

struct RepairKill {
  const char* name;
  std::vector<std::string> options;
  int signal;
  const char* answers = "";  // an interactive join's answers: Return keeps the directory
};

class KillRepairSweep : public CliTest, public ::testing::WithParamInterface<RepairKill> {
 protected:
  void SetUp() override {
    strace_ = strace_program(why_);
    if (strace_.empty()) {
      GTEST_SKIP() << why_;
    }
    CliTest::SetUp();
    write_file("SOURCE.DAT", pattern_bytes(kSourceSize, 64));
    ASSERT_EQ(cutpart(kSplitWithRecovery).status, 1);
    ASSERT_EQ(std::remove(path("SOURCE.DAT").c_str()), 0);
    for (const std::string& name : files()) {
      set_[name] = read_file(name);
    }
    lost_part_ = set_.at(kLost);
    set_.erase(kLost);
  }

  // The set without its part 02.
  void prepare_directory() {
    for (const std::string& name : files()) {
      std::remove(path(name).c_str());
    }
    for (const auto& [name, bytes] : set_) {
      write_file(name, bytes);
    }
  }

  std::vector<std::string> join_command(const std::vector<std::string>& trace) const {
    std::vector<std::string> command = {strace_, "-qq"};
    command.insert(command.end(), trace.begin(), trace.end());
    command.push_back(sewpart_program());
    command.insert(command.end(), GetParam().options.begin(), GetParam().options.end());
    command.push_back("SOURCE01.spt");
    return command;
  }

  RunOptions join_options() const {
    RunOptions options = traced_run_options();
    options.input = GetParam().answers;
    return options;
  }

  int count_writes() {
    prepare_directory();
    const std::string log = path("calls.log");
    const RunResult whole =
        run_command(join_command({"-o", log, "-e", "trace=write"}), dir_, join_options());
    EXPECT_EQ(whole.status, 0) << whole.err;
    int count = 0;
    std::istringstream lines(read_whole_file(log));
    for (std::string line; std::getline(lines, line);) {
      ++count;
    }
    std::remove(log.c_str());
    return count;
  }

  // What is wrong with the directory that the ended join left; empty when nothing is. The
  // rebuilt file is the other sweep's concern; the temporary file it is written to may stay
  // after a SIGKILL.
  std::string what_is_wrong() const {
    for (const std::string& name : files()) {
      const auto kept = set_.find(name);
      if (kept != set_.end()) {
        if (read_file(name) != kept->second) {
          return name + " changed";
        }
      } else if (name == kLost) {
        if (read_file(name) != lost_part_) {
          return std::string(kLost) + " written back with other bytes";
        }
      } else if (name != "SOURCE.DAT" &&
                 !(GetParam().signal == SIGKILL && name.rfind("sewpart-", 0) == 0 &&
                   name.find("SOURCE") == std::string::npos)) {
        return "left " + name;
      }
    }
    return "";
  }

  static constexpr const char* kLost = "SOURCE02.spt";
  std::string strace_;
  std::string why_;
  std::map<std::string, std::string> set_;  // the parts but 02, the list, the recovery files
  std::string lost_part_;
};

TEST_P(KillRepairSweep, NoEndOfAJoinThatRebuildsAPartLeavesItsCopy) {
  const int count = count_writes();
  ASSERT_GT(count, 0);
  const std::string fault =
      std::string("write:signal=") + (GetParam().signal == SIGKILL ? "KILL" : "TERM") + ":when=";
  int ended = 0;
  std::vector<std::string> broken;
  for (int n = 1; n <= count; ++n) {
    prepare_directory();
    const RunResult r = run_command(join_command({"-o", "/dev/null", "-e", "trace=write", "-e",
                                                  "inject=" + fault + std::to_string(n)}),
                                    dir_, join_options());
    if (r.signal != GetParam().signal && r.status != 128 + GetParam().signal) {
      broken.push_back("write " + std::to_string(n) + ": the join was not ended by the signal");
      continue;
    }
    ++ended;
    const std::string wrong = what_is_wrong();
    if (!wrong.empty()) {
      broken.push_back("ended at write " + std::to_string(n) + ": " + wrong);
    }
  }
  std::printf("kill sweep of the join %s: %d ended joins\n", GetParam().name, ended);
  std::string listing;
  for (const std::string& line : broken) {
    listing += "  " + line + "\n";
  }
  EXPECT_TRUE(broken.empty()) << broken.size() << " of " << ended << " ended joins broke a rule:\n"
                              << listing;
}

INSTANTIATE_TEST_SUITE_P(
    Joins, KillRepairSweep,
    ::testing::Values(RepairKill{"ThatRebuilds", {}, SIGKILL},
                      RepairKill{"ThatRepairs", {"-repair"}, SIGTERM},
                      RepairKill{
                          "ThatAsksForEachPart", {"-interactive"}, SIGTERM, "\n\n\n\n\n\n\n\n"}),
    CaseName());

}  // namespace
}  // namespace cli
