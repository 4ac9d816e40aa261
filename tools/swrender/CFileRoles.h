#pragma once

// The files of one run in their roles, compared once every one is open, by the device and
// inode of what is open: no path form (links, "." and "..", /proc/self/fd/N or /dev/fd/N
// naming a descriptor the run opened itself, a working folder too deep to name) makes a
// file the run writes one that it reads or another that it writes.

#include <string>
#include <vector>

#include "CAtomicFile.h"

namespace zun {

// A file the run reads, open from open() on and closed when the object goes.
class CReadFile {
public:
  CReadFile() = default;
  ~CReadFile();
  CReadFile(const CReadFile&) = delete;
  CReadFile& operator=(const CReadFile&) = delete;

  // 0 or the system's error number.
  int open(const std::string& path);
  int fd() const { return m_fd; }

private:
  int m_fd = -1;
};

struct SFileRole {
  const char* what;                      // as messages name it: "input file", "output", ...
  const std::string* path;               // as given
  const CReadFile* read = nullptr;       // a file the run reads
  const CAtomicFile* written = nullptr;  // or one it writes, its temporary file made
};

// Empty when no file written names a file read or another written (in the order given:
// each written file against every read one and every written one before it); else the
// reason, naming both. A file whose identity cannot be read is refused, not passed.
std::string fileRolesClash(const std::vector<SFileRole>& roles);

}  // namespace zun
