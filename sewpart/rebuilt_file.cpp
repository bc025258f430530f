#include "rebuilt_file.h"

#include <chrono>
#include <random>

#include "format/part_names.h"

namespace {

// Eight lower-case letters and digits, different from run to run.
std::string random_letters(std::mt19937_64& generator) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string letters;
  for (int i = 0; i < 8; ++i) {
    letters += kLetters[generator() % 36];
  }
  return letters;
}

std::mt19937_64 seeded_generator() {
  std::random_device device;
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return std::mt19937_64(static_cast<uint64_t>(device()) ^ static_cast<uint64_t>(now));
}

}  // namespace

RebuiltFile::~RebuiltFile() {
  remove_temporary();
}

bool RebuiltFile::open(const std::string& name, platform::Links links) {
  if (platform::names_standard_output(name)) {
    standing_ = platform::File::standard_output();
    direct_ = true;
  } else {
    target_ = links == platform::Links::follow ? platform::replacement_target(name) : name;
    bool absent = false;
    standing_ = platform::File::open_existing_for_writing(target_, links, absent);
    if (!standing_.is_open()) {
      return absent;
    }
    direct_ = !standing_.is_regular_file();
    if (!direct_ && !standing_.read_access(replaced_access_)) {
      return false;
    }
  }
  if (!standing_.is_open()) {
    return false;
  }
  identity_known_ = standing_.identity(identity_);
  return true;
}

bool RebuiltFile::identity_at_name(platform::FileIdentity& id) const {
  if (identity_known_) {
    id = identity_;
  }
  return identity_known_;
}

bool RebuiltFile::start_writing() {
  if (direct_) {
    return true;
  }
  if (!create_temporary()) {
    return false;
  }
  standing_.close();  // Windows replaces no file that is open
  return true;
}

bool RebuiltFile::create_temporary() {
  constexpr int kAttempts = 100;
  const std::string directory = target_.substr(0, last_component_start(target_));
  std::mt19937_64 generator = seeded_generator();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string path = directory + "sewpart-" + random_letters(generator) + ".tmp";
    bool name_taken = false;
    // A signal between the creation and the naming would leave the file: none comes through.
    platform::hold_signals_from_outside(true);
    temporary_ = platform::File::create_private_for_writing(path, name_taken);
    if (temporary_.is_open()) {
      temporary_path_ = path;
      platform::remove_if_interrupted(temporary_path_);
    }
    platform::hold_signals_from_outside(false);
    if (temporary_.is_open()) {
      return true;
    }
    if (!name_taken) {
      refusal_ = platform::last_name_refusal();
      return false;
    }
  }
  return false;
}

bool RebuiltFile::open_again_for_writing() {
  temporary_ = platform::File::open_for_rewriting(temporary_path_);
  return temporary_.is_open();
}

bool RebuiltFile::finish() {
  if (direct_) {
    return standing_.close();
  }
  const bool placed = put_in_place();
  remove_temporary();
  platform::remove_if_interrupted("");
  return placed;
}

// A new output name has nothing to lose in a crash: it is not flushed, which would make a join
// wait for the disk where a copy does not.
bool RebuiltFile::put_in_place() {
  const bool replacing = replaced_access_.known;
  const bool complete =
      temporary_.give_access(replaced_access_) && (!replacing || temporary_.flush_to_disk());
  // Closed before the rename, whatever came before: a failed close is seen before the file takes
  // the output name.
  if (!temporary_.close() || !complete) {
    return false;
  }
  if (!platform::rename_over(temporary_path_, target_)) {
    refusal_ = platform::last_name_refusal();
    return false;
  }
  temporary_path_.clear();  // the file now stands under the output name
  placed_but_not_flushed_ = replacing && !platform::flush_directory_of(target_);
  return !placed_but_not_flushed_;
}

void RebuiltFile::remove_temporary() {
  if (temporary_path_.empty()) {
    return;
  }
  if (temporary_.is_open()) {
    temporary_.close();
  }
  platform::remove_file(temporary_path_);
  temporary_path_.clear();
  platform::remove_if_interrupted("");
}
