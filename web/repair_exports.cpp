// What the page calls to repair a set from its recovery files with the joiner's own code: the
// page reads the files (the parts' digests from the browser's Web Crypto, each recovery file
// checked whole against its own digest), hands the module what they hold, and the joiner's
// judgement says which parts are lost and whether the usable recovery files are enough, in its
// own words. The module then rebuilds the lost parts in its memory from the pieces of the
// sources that the page streams in, and checks each against its digest. One repair at a time
// per instance of the module.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/part_names.h"
#include "format/recovery_header.h"
#include "host/platform.h"
#include "lost_part_rebuild.h"
#include "recovery_files.h"
#include "repair_judgement.h"
#include "set_verification.h"
#include "web_export.h"

namespace {

// The repair under way: the set, what the page handed in, and what the judgement found.
struct RepairSession {
  PartSetName set;
  std::vector<RecoveryFile> files;
  std::vector<PartFacts> facts;
  SetChecksums list;
  RepairJudgement judgement;
  LostPartRebuild rebuild;
};

RepairSession& session() {
  static RepairSession repair;
  return repair;
}

constexpr platform::ConsoleStream kProgress = platform::ConsoleStream::output;

std::string_view bytes_of(const char* start, int32_t length) {
  return std::string_view(start, static_cast<size_t>(length));
}

// A text the page reads until its zero byte; it stays valid until the next call that gives one.
const char* answer_text(std::string text) {
  static std::string answer;
  answer = std::move(text);
  return answer.c_str();
}

// `text` as a JSON string: quotes, backslashes and control characters escaped.
std::string json_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      const char hex[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += hex[byte >> 4];
      quoted += hex[byte & 15];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string json_number(std::string_view name, int64_t number) {
  return json_string(name) + ":" + std::to_string(number);
}

std::string json_array(const std::vector<std::string>& members) {
  std::string text = "[";
  for (const std::string& member : members) {
    text += (text.size() > 1 ? "," : "") + member;
  }
  return text + "]";
}

const char* part_state_name(PartState state) {
  switch (state) {
    case PartState::whole:
      return "whole";
    case PartState::missing:
      return "missing";
    case PartState::unopenable:
      return "unopenable";
    case PartState::wrong_size:
      return "wrongSize";
    case PartState::bad_header:
      return "badHeader";
    case PartState::unreadable:
      return "unreadable";
    case PartState::differs:
      return "differs";
  }
  return "unreadable";
}

const char* verdict_name(RepairVerdict verdict) {
  switch (verdict) {
    case RepairVerdict::nothing_to_repair:
      return "nothingToRepair";
    case RepairVerdict::rebuild:
      return "rebuild";
    case RepairVerdict::told:
      return "told";
    case RepairVerdict::too_many_lost:
      return "tooManyLost";
  }
  return "tooManyLost";
}

}  // namespace

// The header of a recovery file from its first bytes, as JSON: { "reads": 0 } when it does not
// read; else its index, counts and sizes, and where its sections begin and end.
WEB_EXPORT(web_recovery_layout)
const char* web_recovery_layout(const char* start, int32_t length) {
  RecoveryHeader header;
  size_t header_length = 0;
  if (read_recovery_header(bytes_of(start, length), header, header_length) !=
      RecoveryHeaderReading::ok) {
    return answer_text("{\"reads\":0}");
  }
  const RecoveryLayout layout = recovery_layout(header, header_length);
  return answer_text("{" + json_number("reads", 1) + "," + json_number("index", header.index) +
                     "," + json_number("partCount", header.part_count) + "," +
                     json_number("count", header.recovery_count) + "," +
                     json_number("payload", layout.payload) + "," +
                     json_number("ownDigest", layout.own_digest) + "," +
                     json_number("fileLength", layout.file_length) + "}");
}

// The name of recovery file `index` of the set whose part 01 is named `first_part` (a name, no
// folder): REPORT.rec01.
WEB_EXPORT(web_recovery_file_name)
const char* web_recovery_file_name(const char* first_part, int32_t length, int32_t index) {
  return answer_text(
      recovery_file_name(decompose_first_part_path(bytes_of(first_part, length)).set, index));
}

// Begins the repair of the set whose part 01 is named `first_part` (a name, no folder).
WEB_EXPORT(web_repair_begin) void web_repair_begin(const char* first_part, int32_t length) {
  RepairSession& repair = session();
  repair = RepairSession();
  repair.set = decompose_first_part_path(bytes_of(first_part, length)).set;
}

// Tells, in the joiner's words, that the recovery file `name` is damaged and not used: its
// header does not read (`header_reads` 0), or its own digest does not match.
WEB_EXPORT(web_repair_damaged)
void web_repair_damaged(const char* name, int32_t length, int32_t header_reads) {
  print_damaged_recovery_file(kProgress, std::string(bytes_of(name, length)), header_reads != 0);
}

// Adds the intact recovery file `name`, from its bytes up to its payload (its header and its
// copy of the parts' digests). 0 when they do not read as such.
WEB_EXPORT(web_repair_add_recovery)
int32_t web_repair_add_recovery(const char* name, int32_t name_length, const char* bytes,
                                int32_t length) {
  RecoveryFile file;
  file.path = std::string(bytes_of(name, name_length));
  size_t header_length = 0;
  const std::string_view start = bytes_of(bytes, length);
  if (read_recovery_header(start, file.header, header_length) != RecoveryHeaderReading::ok) {
    return 0;
  }
  file.layout = recovery_layout(file.header, header_length);
  if (file.layout.payload > static_cast<int64_t>(start.size())) {
    return 0;
  }
  take_part_digests(start.substr(static_cast<size_t>(file.layout.part_digests)), file);
  session().files.push_back(std::move(file));
  return 1;
}

// Adds what part `number` holds: `state` 0 when it was read (its size, its first bytes and its
// SHA-256 digest, 32 bytes), 1 when it is missing, 2 when it could not be read.
WEB_EXPORT(web_repair_add_part)
void web_repair_add_part(int32_t number, int32_t state, double size, const char* start,
                         int32_t start_length, const uint8_t* digest, int32_t digest_length) {
  std::vector<PartFacts>& facts = session().facts;
  if (number < 1) {
    return;
  }
  if (facts.size() < static_cast<size_t>(number)) {
    facts.resize(static_cast<size_t>(number));
  }
  PartFacts& part = facts[static_cast<size_t>(number - 1)];
  part.state = state == 0   ? PartState::whole
               : state == 1 ? PartState::missing
                            : PartState::unreadable;
  part.size = static_cast<int64_t>(size);
  part.header = std::string(take_header(bytes_of(start, start_length)));
  if (digest_length == static_cast<int32_t>(kDigestSize)) {
    std::copy(digest, digest + kDigestSize, part.digest.begin());
  }
}

// The number of parts whose facts the judgement needs: the most parts of any recovery file's
// set.
WEB_EXPORT(web_repair_part_count) int32_t web_repair_part_count() {
  return most_parts(session().files);
}

// Judges the set as the joiner does, printing what it finds in its words (`information` 1: as
// sewpart -info does, with `output_name` the name typed for the output file, empty for the
// name the set stores). Gives the verdict's name (RepairVerdict), or "listRefused" when the
// checksum list cannot be used (the joiner's refusal is printed).
WEB_EXPORT(web_repair_judge)
const char* web_repair_judge(int32_t information, const char* output_name, int32_t length) {
  RepairSession& repair = session();
  repair.list = SetChecksums();
  if (!load_set_checksums("", repair.set, repair.list)) {
    return "listRefused";
  }
  repair.facts.resize(static_cast<size_t>(most_parts(repair.files)));
  repair.judgement = RepairJudgement();
  repair.judgement.view.name = repair.set;
  repair.judgement.output_filename = std::string(bytes_of(output_name, length));
  return verdict_name(judge_repair(repair.files, repair.list, repair.facts, information != 0,
                                   kProgress, repair.judgement));
}

// What the last judgement found, as JSON: each lost part (number, name, state, size), and the
// names of the recovery files used and of those of another set.
WEB_EXPORT(web_repair_findings) const char* web_repair_findings() {
  const RepairSession& repair = session();
  const RepairJudgement& judgement = repair.judgement;
  std::vector<std::string> lost;
  for (const int number : judgement.lost) {
    const PartState state =
        judge_part(judgement.view, repair.facts[static_cast<size_t>(number - 1)], number);
    lost.push_back("{" + json_number("number", number) +
                   ",\"name\":" + json_string(judgement.view.path_of(number)) +
                   ",\"state\":" + json_string(part_state_name(state)) + "," +
                   json_number("size", judgement.view.size_of(number)) + "}");
  }
  std::vector<std::string> usable;
  std::vector<std::string> other_set;
  for (const RecoveryFile& file : repair.files) {
    bool used = false;
    for (const RecoveryFile* each : judgement.usable) {
      used = used || each == &file;
    }
    (used ? usable : other_set).push_back(json_string(file.path));
  }
  return answer_text("{\"lost\":" + json_array(lost) + ",\"usable\":" + json_array(usable) +
                     ",\"otherSet\":" + json_array(other_set) + "}");
}

// Starts the rebuild of the lost parts that the last judgement found: their memory is taken.
// Gives the number of sources to stream in, or -1 (the joiner's refusal is printed).
WEB_EXPORT(web_repair_start) int32_t web_repair_start() {
  RepairSession& repair = session();
  return repair.rebuild.start(repair.judgement)
             ? static_cast<int32_t>(repair.rebuild.source_count())
             : -1;
}

// Where source `position` of the rebuild is, as JSON: the file's name, and the offset and
// length of its bytes that the rebuild takes.
WEB_EXPORT(web_repair_source) const char* web_repair_source(int32_t position) {
  const RebuildSource source = session().rebuild.source(static_cast<size_t>(position));
  return answer_text("{\"name\":" + json_string(source.path) + "," +
                     json_number("offset", source.offset) + "," +
                     json_number("length", source.length) + "}");
}

// Adds `length` bytes of source `position`, which stand at `offset` of its bytes.
WEB_EXPORT(web_repair_add)
void web_repair_add(int32_t position, const uint8_t* bytes, int32_t length, double offset) {
  session().rebuild.add(static_cast<size_t>(position), bytes, static_cast<size_t>(length),
                        static_cast<size_t>(offset));
}

// Checks rebuilt part `index` against its digest, given the SHA-256 digest of its bytes that the
// page computed (32 bytes at `digest`): 1 when it matches, else 0 (the joiner's refusal is
// printed).
WEB_EXPORT(web_repair_check)
int32_t web_repair_check(int32_t index, const uint8_t* digest, int32_t digest_length) {
  Digest computed{};
  const bool hashed = digest_length == static_cast<int32_t>(kDigestSize);
  if (hashed) {
    std::copy(digest, digest + kDigestSize, computed.begin());
  }
  return session().rebuild.part_matches(static_cast<size_t>(index), hashed, computed) ? 1 : 0;
}

// The bytes of rebuilt part `index` (in the order of the lost parts), as long as the part.
WEB_EXPORT(web_repair_part) const uint8_t* web_repair_part(int32_t index) {
  return session().rebuild.part_bytes(static_cast<size_t>(index));
}

// Gives back the memory of rebuilt part `index`, once the page holds a copy, and tells in the
// joiner's words that the part was rebuilt from the recovery files.
WEB_EXPORT(web_repair_taken) void web_repair_taken(int32_t index) {
  RepairSession& repair = session();
  repair.rebuild.release(static_cast<size_t>(index));
  print_rebuilt_part(kProgress, false, repair.judgement,
                     repair.judgement.lost[static_cast<size_t>(index)]);
}
