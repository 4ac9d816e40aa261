#pragma once

// A file replaced whole: the bytes go to a temporary file beside the file the path leads
// to, which is synced and renamed over it when complete. A symbolic link is followed, so
// the link stays a link and its target gets the bytes; the replaced file's permissions
// (set-user-id, set-group-id and sticky bits among them), extended attributes (its access
// control list and capabilities among them, and no list where it had none, whatever its
// folder's default list), its owner and its group carry over, set once the bytes are
// written (a write clears set-id bits and capabilities); a new file gets what a plain
// create gives it in its folder (the umask, or the folder's default access control list).
// Where a new file cannot be the old one (another user's file, whose owner and group the
// writer may not give, as in a shared or sticky folder; a file with more than one name,
// whoever writes it; a file the writer may write in a folder it may not), commit writes
// the bytes into the old file itself, as a plain write does, which so keeps its owner,
// group, attributes and every name: the space they need is reserved first, so a full disk
// fails before the old content is touched (that write, once begun, is not atomic: its
// caller keeps interrupts from ending it half done). Its mode and capabilities go back
// after it where the writer may set them (its owner or a privileged writer), as they were
// when the file was opened, after a commit tried again too; for anyone
// else the kernel's clearing stands, as after a plain write. A file its writer may not
// write is refused, as a plain write would refuse it (EACCES). The temporary file is
// made readable by its owner alone and gets its final permissions only then, so no one
// else can open it on the way. The temporary name is "NAME.partXXXXXX" with NAME cut short
// where the whole would pass the file system's limit for a name or a path, so any name the
// file system allows can be replaced; where the folder takes no new file, the bytes are
// held in memory instead (its name then is "/proc/self/fd/N"). The folder is held open
// from open() on: the rename and the clean-up reach it through that descriptor even when
// it is moved meanwhile, and neither depends on the length of its path. Until commit
// succeeds, the temporary file is removed when the object goes.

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
  // Whether commit writes the bytes into the old file rather than renaming.
  bool writesInPlace() const { return m_inPlace >= 0; }
  // Where the bytes go: the path after its symbolic links.
  const char* targetPath() const;
  // The folder of the target and the temporary file (-1 before open), and their names in
  // it: what the rename replaces is the target's name in this folder. The temporary
  // file's name is empty where it is not in the folder (held in memory).
  int folderDescriptor() const { return m_folder; }
  const char* tempName() const;
  const char* targetName() const;
  // All count bytes at the current position; 0 or the system's error number.
  int writeAll(const void* bytes, size_t count);
  // Ends the writing, so several files can all be complete before any replaces its target:
  // gives the temporary file the old one's (or a new file's) permissions and attributes,
  // syncs and closes it; for a write in place, keeps it open for commit, the old file
  // untouched. 0 or the system's error number.
  int finish();
  // Finishes the temporary file (when not done) and renames it over the target, or, for a
  // write in place, writes its bytes into the target; 0 or the system's error number. A
  // failed rename leaves the target as it was; a failed write in place leaves it as it was
  // when the space could not be had, and may leave it part written after a later failure
  // (a failing disk): commit may be called again, and writes it whole again, in place.
  int commit();

  // The path a write of path goes to: its symbolic links followed, each relative one from
  // the folder that holds it (out zero-terminated). 0 or the system's error number; a path
  // that leads nowhere yet is its own answer.
  static int followLinks(const char* path, CByteBuffer& out);

  // Test seam: called with the temporary file's descriptor as soon as it is made, before
  // it gets its final permissions.
  static void (*s_madeTemp)(int descriptor);
  // Test seam: called at each step of a write in place (0 before the space is reserved,
  // then after it, after each piece of the bytes, after the end is set and after the
  // sync), with the step's number.
  static void (*s_inPlaceStep)(int step);

  // What a write in place clears on the old file and gives back after it: its mode (set-id
  // bits among them) and its capability attribute (when it has one, capabilityBytes >= 0).
  struct SPrivileges {
    uint32_t mode = 0;
    uint8_t capability[64];
    int capabilityBytes = -1;
  };

private:
  // The old file, opened for writing, for a write in place; 0 or the system's error number.
  int openInPlace();
  // The bytes held in memory where the folder takes no temporary file; 0 or the system's
  // error number.
  int openInMemory();
  // The old file's (or a new file's) permissions and attributes given to the temporary
  // file; 0 or the system's error number.
  int giveAccess();

  CByteBuffer m_path, m_target, m_temp;  // zero-terminated
  size_t m_folderLength = 0;             // of m_target and m_temp: up to the last '/'
  uint32_t m_createMode;
  int m_folder = -1;
  int m_fd = -1;
  // A write in place: the old file, and the finished temporary file copied into it.
  int m_inPlace = -1;
  int m_written = -1;
  // The old file's privileges, taken once when it is opened for a write in place.
  SPrivileges m_kept;
  bool m_tempInFolder = false;
  bool m_exists = false;
  uint32_t m_oldMode = 0;
  bool m_finished = false;
  bool m_committed = false;
};

}  // namespace zun
