#pragma once

// A fresh folder under the system's temporary folder for a test's files, removed with
// everything in it when the object goes: one helper for every test that writes files.

#include <string>

namespace zun::test {

class CScratchFolder {
public:
  // A new folder named stem followed by six random characters; path() is empty when the
  // system could not make one.
  explicit CScratchFolder(const char* stem = "zuntest");
  // The same in the folder within (the system's temporary folder when that is missing).
  CScratchFolder(const char* stem, const char* within);
  ~CScratchFolder();
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;

  bool made() const { return !m_path.empty(); }
  // The folder, without a trailing slash.
  const std::string& path() const { return m_path; }
  // The folder with a trailing slash, as the framework's folder attributes take it.
  std::string slashed() const { return m_path + "/"; }
  // A name inside the folder.
  std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

// A folder kept for the whole process and removed at exit, for settings a process takes
// once (the user's library folder its stores write to); one per stem.
const CScratchFolder& processScratchFolder(const char* stem);

// Points the user's library folder (ZUN_USER_LIBRARY_DIR) at sub inside the process's
// scratch folder of that stem, so nothing a test stores reaches the user's own folder or the
// next run; returns the folder's path (empty, and the variable left, when none was made).
const std::string& useScratchLibrary(const char* stem, const char* sub = "/Library");

}  // namespace zun::test
