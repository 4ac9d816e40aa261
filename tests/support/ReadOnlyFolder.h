#pragma once

// A folder the calling thread may not write in while the object lives, as a user meets a
// folder made read-only: its write bits are taken away, and where the tests run as root
// (whom no mode stops) the thread's file-system user becomes nobody, so each write in the
// folder fails with "Permission denied" as an unprivileged writer's would. Only the calling
// thread is affected; everything is given back when the object goes.

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace zun::test {

class CReadOnlyFolder {
public:
  explicit CReadOnlyFolder(const std::string& path) : m_path(path) {
    struct stat st {};
    m_made = ::stat(m_path.c_str(), &st) == 0 && ::chmod(m_path.c_str(), st.st_mode & 0555) == 0;
    if (m_made) m_mode = st.st_mode & 07777;
    if (::geteuid() == 0) {
      m_root = true;
      ::setfsuid(kNobody);
    }
  }
  ~CReadOnlyFolder() {
    if (m_root) ::setfsuid(0);
    if (m_made) ::chmod(m_path.c_str(), m_mode);
  }
  CReadOnlyFolder(const CReadOnlyFolder&) = delete;
  CReadOnlyFolder& operator=(const CReadOnlyFolder&) = delete;

  bool made() const { return m_made; }

private:
  static constexpr uid_t kNobody = 65534;
  std::string m_path;
  mode_t m_mode = 0;
  bool m_made = false;
  bool m_root = false;
};

}  // namespace zun::test
