// The file a join writes. Standard output, a device or a pipe is written directly, as it is. A
// regular file is rebuilt under a temporary name in its own directory and put in the place of
// the output name only once its last byte is written and closed, so that a join that stops
// leaves under that name what it held before (a new name: nothing).
#pragma once

#include <string>

#include "host/platform.h"

class RebuiltFile {
 public:
  RebuiltFile() = default;
  // An unfinished temporary file is removed.
  ~RebuiltFile();
  RebuiltFile(const RebuiltFile&) = delete;
  RebuiltFile& operator=(const RebuiltFile&) = delete;

  // Opens what stands at the output name `name`, changing nothing: standard output (by its
  // name, or as the very file of descriptor 1), a device or a pipe to be written directly, an
  // existing regular file to be replaced, or nothing yet. With `links` refuse, a symbolic link
  // at the name is refused; a followed link is replaced where it points, and stays. False when
  // what stands there cannot be written (a read-only file, a refused link, a directory).
  bool open(const std::string& name, platform::Links links);
  // Identity of the file that stands at the output name now; false when there is none.
  bool identity_at_name(platform::FileIdentity& id) const;

  // Makes the file the data are written to: the one opened, when it is written directly; else a
  // new temporary file beside the output, with the permission bits of the file it replaces.
  // False when it cannot be created.
  bool start_writing();
  platform::File& data() { return direct_ ? standing_ : temporary_; }

  // Closes the data file and, for a rebuilt one, puts it under the output name. False when a
  // write or the close failed, or the file could not take its place; the temporary file is
  // removed then, and the output name keeps what it held.
  bool finish();

 private:
  bool create_temporary();
  void remove_temporary();

  std::string target_;  // where the output name leads: the name, or where its link points
  bool direct_ = false;
  platform::File standing_;  // what stood at the output name, open for writing
  bool identity_known_ = false;
  platform::FileIdentity identity_;
  platform::File temporary_;
  std::string temporary_path_;  // empty while there is no temporary file
};
