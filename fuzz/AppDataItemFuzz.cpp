// App-data item files from untrusted bytes: the bytes are stored as an item file in a
// temporary Preferences folder and read back by a store, as a string item and as a raw
// item.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CAppData.h"
#include "CArray.h"

namespace {

std::string prefsFolder() {
  static const std::string folder = [] {
    // Memory-backed when the system has it: every input is written as a file.
    char shm[] = "/dev/shm/zunfuzzXXXXXX";
    char tmp[] = "/tmp/zunfuzzXXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) std::abort();
    setenv("ZUN_USER_LIBRARY_DIR", made, 1);
    static std::string root = made;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(root, ec);
    });
    const std::string store = std::string(made) + "/Preferences/Tembrik/";
    std::string cmd = "mkdir -p '" + store + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return store;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string folder = prefsFolder();
  if (FILE* f = std::fopen((folder + "item").c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // One store for the whole run: each input is read again from disk, as a string item
  // (then decoded from the cache as readString does) and as a raw item.
  static zun::CAppDataGlobal store(zun::CString("Tembrik"));
  zun::CByteBuffer out;
  store.read(zun::CString("item"), out, zun::kAppDataString, true);
  (void)zun::CAppData::readString(&store, zun::CString("item"), zun::CString("default"));
  store.read(zun::CString("item"), out, zun::kAppDataRaw, true);
  return 0;
}
