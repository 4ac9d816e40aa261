#include "ScratchFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace zun::test {

namespace {
// A new folder stem + six random characters in the folder within; empty when none was made.
std::string makeFolder(const std::filesystem::path& within, const char* stem) {
  std::string pattern = (within / stem).string() + "XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

std::filesystem::path temporaryFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error ? std::filesystem::path("/tmp") : folder;
}
}  // namespace

CScratchFolder::CScratchFolder(const char* stem) : m_path(makeFolder(temporaryFolder(), stem)) {}

CScratchFolder::CScratchFolder(const char* stem, const char* within) {
  std::error_code error;
  m_path = makeFolder(std::filesystem::is_directory(within, error) ? std::filesystem::path(within)
                                                                  : temporaryFolder(),
                      stem);
}

CScratchFolder::~CScratchFolder() {
  std::error_code ignored;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

const CScratchFolder& processScratchFolder(const char* stem) {
  // Never destroyed before exit: handlers registered with atexit may still read the paths.
  static std::mutex lock;
  static auto* folders = new std::map<std::string, std::unique_ptr<CScratchFolder>>;
  static const bool registered = [] {
    std::atexit([] {
      std::lock_guard<std::mutex> hold(lock);
      folders->clear();
    });
    return true;
  }();
  (void)registered;
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<CScratchFolder>& folder = (*folders)[stem];
  if (!folder) folder = std::make_unique<CScratchFolder>(stem);
  return *folder;
}

const std::string& useScratchLibrary(const char* stem, const char* sub) {
  const CScratchFolder& folder = processScratchFolder(stem);
  if (folder.made()) ::setenv("ZUN_USER_LIBRARY_DIR", (folder.path() + sub).c_str(), 1);
  return folder.path();
}

}  // namespace zun::test
