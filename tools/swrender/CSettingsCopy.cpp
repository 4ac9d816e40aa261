#include "CSettingsCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace zun {

namespace {

// Folders on the way down a copy, by device and inode: a link back to one of them would
// copy for ever.
struct SWayFolder {
  dev_t dev;
  ino_t ino;
};
struct SCopy {
  std::vector<SWayFolder> way;  // the folders on the way down, the settings folder first
  SSettingsCopyCount count;
};

// The kernel's own file systems (process and system tables, control groups, debugging and
// tracing): nothing a settings folder holds, and endless or live to read.
bool isKernelType(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
      return true;
    default:
      return false;
  }
}

// /proc or /sys, or a path in either.
bool isKernelPath(const std::string& path) {
  for (const char* top : {"/proc", "/sys"}) {
    const size_t length = std::strlen(top);
    if (path.compare(0, length, top) == 0 && (path.size() == length || path[length] == '/'))
      return true;
  }
  return false;
}

// Where the open fd resolves to; empty when that cannot be read.
std::string resolvedPath(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(self.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// The open file or folder is on a kernel file system, or resolves into /proc or /sys.
bool isKernelFileSystem(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) == 0 && isKernelType(fs)) return true;
  return isKernelPath(resolvedPath(fd));
}

// Whether the path text, taken from the folder base (a resolved path), passes through /proc
// or /sys, or a folder of a kernel file system, on its way: each name in turn, each link met
// read and followed as the system would. What it resolves to may lie elsewhere (the links
// /proc gives to a process's folders and open files), so the way is checked, not the end.
bool passesThroughKernel(const std::string& base, const std::string& text) {
  std::vector<std::string> at, rest;
  auto split = [](const std::string& path, std::vector<std::string>& into, bool front) {
    std::vector<std::string> names;
    for (size_t start = 0; start <= path.size();) {
      const size_t slash = std::min(path.find('/', start), path.size());
      if (slash > start) names.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    into.insert(front ? into.begin() : into.end(), names.begin(), names.end());
  };
  if (text.empty()) return false;
  if (text[0] != '/') split(base, at, false);
  split(text, rest, true);
  // Reversed, so the next name is taken from the back.
  std::reverse(rest.begin(), rest.end());
  for (int links = 0; !rest.empty();) {
    const std::string name = rest.back();
    rest.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (!at.empty()) at.pop_back();
      continue;
    }
    at.push_back(name);
    std::string path;
    for (const std::string& n : at) path += "/" + n;
    if (isKernelPath(path)) return true;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      // As the system gives up (ELOOP): the copy then reports the link itself.
      if (n <= 0 || ++links > 40) return false;
      at.pop_back();
      if (target[0] == '/') at.clear();
      std::vector<std::string> more;
      split(std::string(target, size_t(n)), more, false);
      rest.insert(rest.end(), more.rbegin(), more.rend());
      continue;
    }
    struct statfs fs {};
    if (S_ISDIR(st.st_mode) && ::statfs(path.c_str(), &fs) == 0 && isKernelType(fs)) return true;
  }
  return false;
}

// The link name in the folder passes through the kernel's files (passesThroughKernel).
bool linkPassesThroughKernel(int folder, const char* name) {
  char target[PATH_MAX];
  const ssize_t n = ::readlinkat(folder, name, target, sizeof target - 1);
  const std::string base = resolvedPath(folder);
  return n > 0 && !base.empty() && passesThroughKernel(base, std::string(target, size_t(n)));
}

std::string workingFolder() {
  char here[PATH_MAX];
  return ::getcwd(here, sizeof here) ? std::string(here) : std::string("/");
}

std::string kernelReason(const std::string& path) {
  return "'" + path + "' leads into the system's own files (/proc or /sys)";
}

// Copies what the folder from holds into the folder to (made by the run, empty), following
// every link as the effect would read through it: the copy holds files and folders only,
// so nothing written in it later can reach through a link to the user's own. shown names
// from in messages. The failure's reason, empty when the whole is copied.
std::string copyFolder(int from, int to, const std::string& shown, SCopy& copied) {
  std::vector<SWayFolder>& way = copied.way;
  // The settings folder itself is on the way, at depth 0.
  if (way.size() - 1 > kSettingsCopyDepthMost)
    return "'" + shown + "' lies deeper than " + std::to_string(kSettingsCopyDepthMost) + " folders";
  const int listed = ::dup(from);
  DIR* const list = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (!list) {
    if (listed >= 0) ::close(listed);
    return "cannot list '" + shown + "': " + std::strerror(errno);
  }
  std::string failed;
  while (failed.empty()) {
    errno = 0;
    const dirent* entry = ::readdir(list);
    if (!entry) {
      if (errno) failed = "cannot list '" + shown + "': " + std::strerror(errno);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
    const std::string path = shown + "/" + name;
    if (++copied.count.visited > kSettingsCopyEntriesMost) {
      failed = "it holds more than " + std::to_string(kSettingsCopyEntriesMost) + " names";
      break;
    }
    // A link is followed only where its way keeps out of the kernel's files.
    struct stat own {};
    const bool link = ::fstatat(from, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
    if (link && linkPassesThroughKernel(from, name)) {
      failed = kernelReason(path);
      break;
    }
    struct stat st {};
    if (::fstatat(from, name, &st, 0) != 0) {
      failed = link ? "the link '" + path + "' leads nowhere it can be read (" + std::strerror(errno) + ")"
                    : "cannot read '" + path + "': " + std::strerror(errno);
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      for (const SWayFolder& above : way)
        if (above.dev == st.st_dev && above.ino == st.st_ino)
          failed = "'" + path + "' leads back to a folder it is in";
      if (!failed.empty()) break;
      const int inner = ::openat(from, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (inner < 0) {
        failed = "cannot open '" + path + "': " + std::strerror(errno);
        break;
      }
      if (isKernelFileSystem(inner)) {
        ::close(inner);
        failed = kernelReason(path);
        break;
      }
      int made = -1;
      if (::mkdirat(to, name, 0700) != 0 ||
          (made = ::openat(to, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
        failed = "cannot make a copy of '" + path + "': " + std::strerror(errno);
      } else {
        way.push_back({st.st_dev, st.st_ino});
        failed = copyFolder(inner, made, path, copied);
        way.pop_back();
        ::close(made);
      }
      ::close(inner);
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      failed = "'" + path + "' is neither a file nor a folder";
      break;
    }
    // Not a pipe swapped in meanwhile: that open would wait for a writer.
    const int source = ::openat(from, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (source < 0 || ::fstat(source, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      failed = "cannot read '" + path + "': " + (source < 0 ? std::strerror(errno) : "not a file");
      if (source >= 0) ::close(source);
      break;
    }
    if (isKernelFileSystem(source)) {
      ::close(source);
      failed = kernelReason(path);
      break;
    }
    const int copy = ::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              (st.st_mode & 0777) | 0600);
    if (copy < 0) failed = "cannot make a copy of '" + path + "': " + std::strerror(errno);
    char buffer[1 << 14];
    for (ssize_t n = 1; failed.empty() && n > 0;) {
      n = ::read(source, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) {
        n = 1;
        continue;
      }
      if (n < 0) failed = "cannot read '" + path + "': " + std::strerror(errno);
      if (n > 0 && (copied.count.bytes += uint64_t(n)) > kSettingsCopyBytesMost)
        failed = "it holds more than " + std::to_string(kSettingsCopyBytesMost >> 20) + " MiB";
      for (ssize_t done = 0; failed.empty() && done < n;) {
        const ssize_t w = ::write(copy, buffer + done, size_t(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) failed = "cannot copy '" + path + "': " + std::strerror(w < 0 ? errno : ENOSPC);
        else done += w;
      }
    }
    ::close(source);
    if (copy >= 0) ::close(copy);
  }
  ::closedir(list);
  return failed;
}

}  // namespace

std::string copyPortableSettings(const std::string& from, const std::string& to,
                                 SSettingsCopyCount* count) {
  struct stat own {};
  if (::lstat(from.c_str(), &own) != 0) return {};
  const int folder = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    // Not a folder at all: the effect keeps no portable settings.
    if (errno == ENOTDIR) return {};
    return S_ISLNK(own.st_mode) ? "the link leads nowhere it can be read (" +
                                      std::string(std::strerror(errno)) + ")"
                                : std::string(std::strerror(errno));
  }
  struct stat st {};
  std::string failed;
  int made = -1;
  SCopy copied;
  if (::fstat(folder, &st) != 0) {
    failed = std::strerror(errno);
  } else if (isKernelFileSystem(folder) || passesThroughKernel(workingFolder(), from)) {
    failed = kernelReason(from);
  } else if (::mkdir(to.c_str(), 0700) != 0 ||
             (made = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
    failed = "cannot make its copy: " + std::string(std::strerror(errno));
  } else {
    copied.way.push_back({st.st_dev, st.st_ino});
    failed = copyFolder(folder, made, from, copied);
  }
  if (count) *count = copied.count;
  if (made >= 0) ::close(made);
  ::close(folder);
  return failed;
}

}  // namespace zun
