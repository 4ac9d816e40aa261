#pragma once

// A file replaced whole: the bytes go to a temporary file beside the file the path leads
// to, which is synced and renamed over it when complete. A symbolic link is followed, so
// the link stays a link and its target gets the bytes; the replaced file's permissions,
// extended attributes (its access control list among them, and none where it had none,
// whatever its folder's default list), its owner and its group carry over; a new file gets
// what a plain create gives it in its folder (the umask, or the folder's default access
// control list). Where the writer may not give the new file the old one's owner and group
// (another user's file, as in a shared or sticky folder), commit writes the bytes into the
// old file itself, as a plain write does, which so keeps its owner, group, attributes and
// links: the space they need is reserved first, so a full disk fails before the old content
// is touched (that write, once begun, is not atomic). A file its writer may not write is
// refused, as a plain write would refuse it (EACCES). The temporary file is
// made readable by its owner alone and gets its final permissions only then, so no one
// else can open it on the way. The temporary name is "NAME.partXXXXXX" with NAME cut short
// where the whole would pass the file system's limit for a name or a path, so any name the
// file system allows can be replaced. The folder is held open from open() on: the rename
// and the clean-up reach it through that descriptor even when it is moved meanwhile, and
// neither depends on the length of its path. Until commit succeeds, the temporary file is
// removed when the object goes.

#include <cstddef>
#include <cstdint>

#include "CArray.h"
#include "CString.h"

namespace zun {

class CReplacingFile {
public:
  // path: as the system takes it (bytes, zero-terminated). createMode: the permissions a
  // file that does not exist yet gets, less the umask, as a plain create gives them.
  explicit CReplacingFile(const char* path, uint32_t createMode = 0666);
  // The same for a path held as text (UTF-8; a backslash is part of a name, as the system
  // reads it, never a folder separator).
  explicit CReplacingFile(const CString& path, uint32_t createMode = 0666);
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  // Makes the temporary file. 0, or the system's error number (EISDIR: the path names a
  // folder; EEXIST: it names something that is not a regular file; EACCES: a file the
  // writer may not write).
  int open();
  int descriptor() const { return m_fd; }
  // The temporary file, for writers that take a name; empty before open.
  const char* tempPath() const;
  // Where the bytes go: the path after its symbolic links.
  const char* targetPath() const;
  // The folder of the target and the temporary file (-1 before open), and their names in
  // it: what the rename replaces is the target's name in this folder.
  int folderDescriptor() const { return m_folder; }
  const char* tempName() const;
  const char* targetName() const;
  // All count bytes at the current position; 0 or the system's error number.
  int writeAll(const void* bytes, size_t count);
  // Syncs and closes the temporary file, so several files can all be complete before any
  // replaces its target; 0 or the system's error number.
  int finish();
  // Finishes the temporary file (when not done) and renames it over the target; 0 or the
  // system's error number (the target then keeps what it held).
  int commit();

  // The path a write of path goes to: its symbolic links followed, each relative one from
  // the folder that holds it (out zero-terminated). 0 or the system's error number; a path
  // that leads nowhere yet is its own answer.
  static int followLinks(const char* path, CByteBuffer& out);

  // Test seam: called with the temporary file's descriptor as soon as it is made, before
  // it gets its final permissions.
  static void (*s_madeTemp)(int descriptor);

private:
  // The old file, opened for writing, for a write in place; 0 or the system's error number.
  int openInPlace();

  CByteBuffer m_path, m_target, m_temp;  // zero-terminated
  size_t m_folderLength = 0;             // of m_target and m_temp: up to the last '/'
  uint32_t m_createMode;
  int m_folder = -1;
  int m_fd = -1;
  // A write in place: the old file, and the finished temporary file copied into it.
  int m_inPlace = -1;
  int m_written = -1;
  bool m_finished = false;
  bool m_committed = false;
};

}  // namespace zun
