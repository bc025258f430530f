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
  // new temporary file beside the output, which only its owner may read until it is complete.
  // False when it cannot be created.
  bool start_writing();
  platform::File& data() { return direct_ ? standing_ : temporary_; }
  // True when the data go to a temporary file, which no one sees under the output name until
  // finish() puts it there: what is written can still be checked and thrown away.
  bool rebuilt_under_a_temporary_name() const { return !direct_; }

  // A file rebuilt under a temporary name, read back before it is complete (to rebuild lost
  // parts from it and to hash it whole): closed for writing, so that any host lets it be read,
  // then opened again for writing at its start. Its path, while it is not complete.
  bool close_for_reading() { return temporary_.close(); }
  bool open_again_for_writing();
  const std::string& temporary_path() const { return temporary_path_; }

  // Closes the data file and, for a rebuilt one, puts it under the output name: it takes the
  // permission bits (and, where the user may give them, the owner and group) of the file it
  // replaces, or those of a new file; when it replaces a file, it is flushed to the disk before
  // the rename and the directory after it, so that a crash leaves the old file or the new one.
  // False when a write, the flush or the close failed, or the file could not take its place;
  // the temporary file is removed then, and the output name keeps what it held. False too when
  // the file took its place but its directory could not be flushed (see below).
  bool finish();
  // Why the last start_writing() or finish() could not make or place the temporary file, where
  // the user can act on it.
  platform::NameRefusal refusal() const { return refusal_; }
  // True after a finish() that put the whole file under the output name but could not flush
  // the directory: a crash may bring the replaced file back.
  bool placed_but_not_flushed() const { return placed_but_not_flushed_; }
  // Removes the temporary file: the join is refused. The output name keeps what it held.
  void abandon() { remove_temporary(); }

 private:
  bool create_temporary();
  bool put_in_place();
  void remove_temporary();

  std::string target_;  // where the output name leads: the name, or where its link points
  bool direct_ = false;
  platform::File standing_;               // what stood at the output name, open for writing
  platform::FileAccess replaced_access_;  // known when a regular file stands there
  bool identity_known_ = false;
  platform::FileIdentity identity_;
  platform::File temporary_;
  std::string temporary_path_;  // empty while there is no temporary file
  bool placed_but_not_flushed_ = false;
  platform::NameRefusal refusal_ = platform::NameRefusal::other;
};
