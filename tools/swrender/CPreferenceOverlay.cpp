#include "CPreferenceOverlay.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CFileStream.h"
#include "CHostUnit.h"
#include "CStringItem.h"

namespace zun {

namespace {

const char* const kOverlayPath = "tools/swrender/CPreferenceOverlay.cpp";
// The effect's names for its stores: the maker's settings folder, and in it the product's.
const char* const kSettingsFolder = "Tembrik Settings";
const char* const kProductStore = "Audio Plug-Ins/Surgewinder/";
// The product's read-only side folder beside its bundle.
const char* const kSideFolder = "Surgewinder";

CError* overlayError(int line, const std::string& text) {
  return CError::make(nullptr, kOverlayPath, line, CString(),
                      "@zunstr_CPreferenceOverlay_open_Failed %1", CString(text.c_str()));
}

bool isFolderPath(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of a path, with its last '/'.
std::string folderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Folders on the way down a copy, by device and inode: a link back to one of them would
// copy for ever.
struct SWayFolder {
  dev_t dev;
  ino_t ino;
};
// Far more than any settings folder holds: a link to a large tree (a whole disk) stops the
// copy there rather than fill the run's folder.
constexpr size_t kCopyDepthMost = 64;
constexpr size_t kCopyEntriesMost = 1 << 16;
constexpr uint64_t kCopyBytesMost = uint64_t(1) << 30;
struct SCopy {
  std::vector<SWayFolder> way;  // the folders on the way down
  size_t entries = 0;
  uint64_t bytes = 0;
};

// Copies what the folder from holds into the folder to (made by the run, empty), following
// every link as the effect would read through it: the copy holds files and folders only,
// so nothing written in it later can reach through a link to the user's own. shown names
// from in messages. The failure's reason, empty when the whole is copied.
std::string copyFolder(int from, int to, const std::string& shown, SCopy& copied) {
  std::vector<SWayFolder>& way = copied.way;
  if (way.size() > kCopyDepthMost) return "'" + shown + "' lies deeper than " +
                                            std::to_string(kCopyDepthMost) + " folders";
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
    if (++copied.entries > kCopyEntriesMost) {
      failed = "it holds more than " + std::to_string(kCopyEntriesMost) + " names";
      break;
    }
    struct stat st {};
    if (::fstatat(from, name, &st, 0) != 0) {
      struct stat own {};
      failed = ::fstatat(from, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)
                   ? "the link '" + path + "' leads nowhere it can be read (" + std::strerror(errno) + ")"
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
      if (n > 0 && (copied.bytes += uint64_t(n)) > kCopyBytesMost)
        failed = "it holds more than " + std::to_string(kCopyBytesMost >> 20) + " MiB";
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

// The portable settings folder at from copied whole to the new folder to, as copyFolder
// copies; nothing when there is none. The failure's reason, empty on success.
std::string copyPortableSettings(const std::string& from, const std::string& to) {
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
  if (::fstat(folder, &st) != 0) {
    failed = std::strerror(errno);
  } else if (::mkdir(to.c_str(), 0700) != 0 ||
             (made = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
    failed = "cannot make its copy: " + std::string(std::strerror(errno));
  } else {
    SCopy copied;
    copied.way.push_back({st.st_dev, st.st_ino});
    failed = copyFolder(folder, made, from, copied);
  }
  if (made >= 0) ::close(made);
  ::close(folder);
  return failed;
}

}  // namespace

CPreferenceOverlay::~CPreferenceOverlay() {
  if (m_root.empty()) return;
  if (m_hadBundle)
    ::setenv("ZUN_BUNDLE_PATH", m_oldBundle.c_str(), 1);
  else
    ::unsetenv("ZUN_BUNDLE_PATH");
  // The interrupt's walk: whatever the folder holds goes, folders the effect or a copied
  // setting left unlistable included.
  m_removal.remove();
}

CError* CPreferenceOverlay::open(const std::string& componentPath) {
  if (!m_root.empty()) return overlayError(__LINE__, "the preferences are open already");
  if (hostComponentSymbol(componentPath, "CAudioWrapperAUFactory") ||
      hostComponentSymbol(componentPath, "CAudioWrapperAUEntry"))
    return overlayError(
        __LINE__, "the effect has started in this process already and read its preferences then");
  // Where the component finds its bundle, as it would without the overlay.
  const char* given = std::getenv("ZUN_BUNDLE_PATH");
  std::string bundle;
  if (given && given[0] == '/') {
    bundle = given;
  } else {
    // The path it is loaded by names its folder (a link's own, not its target's).
    struct stat st {};
    if (::stat(componentPath.c_str(), &st) != 0)
      return overlayError(__LINE__, "cannot find '" + componentPath + "': " + std::strerror(errno));
    bundle = hostComponentPath(componentPath);
  }
  const std::string home = folderOfPath(bundle);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/swrender-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const std::string parent = folderOfPath(pattern);
  const int parentFolder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parentFolder < 0)
    return overlayError(__LINE__, "cannot make a folder in '" + parent + "': " + std::strerror(errno));
  m_hadBundle = given != nullptr;
  if (given) m_oldBundle = given;
  bool claimed = false;
  {
    // An interrupt finds the folder in its table from the moment it is made.
    const CInterruptsHeld held;
    if (::mkdtemp(name.data())) {
      m_root = name.data();
      claimed = m_removal.claim(parentFolder, name.data() + parent.size(), true);
    }
  }
  const int made = errno;
  if (!m_root.empty() && !claimed) {
    // Empty yet, and nothing else would remove it.
    ::unlinkat(parentFolder, name.data() + parent.size(), AT_REMOVEDIR);
    ::close(parentFolder);
    const std::string root = m_root;
    m_root.clear();
    return overlayError(__LINE__, "cannot have '" + root + "' removed on an interrupt");
  }
  ::close(parentFolder);
  if (m_root.empty())
    return overlayError(__LINE__, "cannot make a folder in '" + parent + "': " + std::strerror(made));
  std::error_code error;
  // The effect's own portable settings, where it keeps them, are the run's too: a copy, so
  // whatever it writes goes with the run.
  if (const std::string failed = copyPortableSettings(home + kSettingsFolder, m_root + "/" + kSettingsFolder);
      !failed.empty())
    return overlayError(__LINE__, "cannot copy '" + home + kSettingsFolder + "': " + failed);
  std::filesystem::create_directories(m_root + "/" + kSettingsFolder + "/" + kProductStore, error);
  if (error)
    return overlayError(__LINE__, "cannot make a folder in '" + m_root + "': " + error.message());
  // The product's read-only defaults stay in reach.
  if (isFolderPath(home + kSideFolder) &&
      ::symlink((home + kSideFolder).c_str(), (m_root + "/" + kSideFolder).c_str()) != 0)
    return overlayError(__LINE__,
                        "cannot link '" + home + kSideFolder + "': " + std::strerror(errno));
  const size_t slash = bundle.rfind('/');
  ::setenv("ZUN_BUNDLE_PATH", (m_root + bundle.substr(slash)).c_str(), 1);
  return nullptr;
}

CError* CPreferenceOverlay::setLocal(const std::string& name, const std::string& value) {
  if (m_root.empty()) return overlayError(__LINE__, "the preferences are not open");
  CByteBuffer bytes;
  CString text;
  text.setUTF8(value.c_str());
  CString path;
  path.setUTF8((m_root + "/" + kSettingsFolder + "/" + kProductStore + name).c_str());
  if (!CStringItem::encode(text, bytes))
    return overlayError(__LINE__, "cannot store '" + value + "'");
  return CFileWriter::writeCompressedFile(path, bytes, kStringItemTag);
}

}  // namespace zun
