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
#include "CSettingsCopy.h"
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
