#pragma once

// A temporary user library folder for the fuzz targets that use the app-data stores
// (memory-backed when the system has it), made and named once per process.

#include <unistd.h>

#include <cstdlib>
#include <string>

inline const std::string& fuzzLibraryFolder() {
  static const std::string folder = [] {
    char shm[] = "/dev/shm/zunfuzzXXXXXX";
    char tmp[] = "/tmp/zunfuzzXXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
    setenv("ZUN_USER_LIBRARY_DIR", made, 1);
    return std::string(made);
  }();
  return folder;
}
