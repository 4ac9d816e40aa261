#include "CFileRoles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zun {

CReadFile::~CReadFile() {
  if (m_fd >= 0) ::close(m_fd);
}

int CReadFile::open(const std::string& path) {
  if (m_fd >= 0) return EBUSY;
  do {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (m_fd < 0 && errno == EINTR);
  return m_fd < 0 ? errno : 0;
}

namespace {

struct SId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool known = false;
  bool operator==(const SId& o) const { return known && o.known && dev == o.dev && ino == o.ino; }
};

SId idOf(const struct stat& st) {
  return SId{st.st_dev, st.st_ino, true};
}

// What a role holds: a read file's own identity; for a written one, its temporary file,
// the folder it goes to, the name there, and the file that name holds now (if any), which
// the rename replaces.
struct SHeld {
  SId file, folder;
  const char* name = "";
};

// 0, or the system's error number when the identity cannot be read.
int held(const SFileRole& role, SHeld& out) {
  struct stat st {};
  if (role.read) {
    if (::fstat(role.read->fd(), &st) != 0) return errno;
    out.file = idOf(st);
    return 0;
  }
  const CReplacingFile& r = role.written->replacement();
  out.name = r.targetName();
  if (::fstat(r.folderDescriptor(), &st) != 0) return errno;
  out.folder = idOf(st);
  // The name itself, not what a link there leads to: the rename replaces the name.
  if (::fstatat(r.folderDescriptor(), out.name, &st, AT_SYMLINK_NOFOLLOW) == 0)
    out.file = idOf(st);
  else if (errno != ENOENT)
    return errno;
  return 0;
}

SId tempOf(const SFileRole& role) {
  struct stat st {};
  if (!role.written || ::fstat(role.written->fd(), &st) != 0) return {};
  return idOf(st);
}

bool clash(const SFileRole& w, const SHeld& hw, const SFileRole& r, const SHeld& hr) {
  if (hw.file == hr.file) return true;
  if (!r.written) return false;
  // One name in one folder, or one's target is the other's temporary file.
  return (hw.folder == hr.folder && std::strcmp(hw.name, hr.name) == 0) ||
         hw.file == tempOf(r) || hr.file == tempOf(w);
}

}  // namespace

std::string fileRolesClash(const std::vector<SFileRole>& roles) {
  std::vector<SHeld> ids(roles.size());
  for (size_t i = 0; i < roles.size(); ++i) {
    if (const int error = held(roles[i], ids[i]))
      return std::string("cannot tell which file the ") + roles[i].what + " '" + *roles[i].path +
             "' is: " + std::strerror(error);
  }
  for (size_t w = 0; w < roles.size(); ++w) {
    if (!roles[w].written) continue;
    for (size_t r = 0; r < roles.size(); ++r) {
      // Each pair of written files once; every read file against every written one.
      if (r == w || (roles[r].written && r > w)) continue;
      if (clash(roles[w], ids[w], roles[r], ids[r]))
        return std::string("the ") + roles[w].what + " '" + *roles[w].path + "' names the " +
               roles[r].what + " '" + *roles[r].path + "'";
    }
  }
  return {};
}

}  // namespace zun
