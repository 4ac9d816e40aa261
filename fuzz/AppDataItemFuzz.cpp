// App-data item files from untrusted bytes: the bytes are stored as an item file in a
// temporary Preferences folder and read back by a store, as a string item and as a raw
// item. The folder exists only while one input is read.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CAppData.h"
#include "CArray.h"
#include "FuzzLibraryFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const std::string& library = fuzzLibraryFolder();
  const std::string store = library + "/Preferences/Tembrik/";
  std::error_code ec;
  std::filesystem::create_directories(store, ec);
  if (FILE* f = std::fopen((store + "item").c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  {
    // A fresh store: nothing cached from the inputs before.
    zun::CAppDataGlobal appData(zun::CString("Tembrik"));
    (void)zun::CAppData::readString(&appData, zun::CString("item"), zun::CString("default"));
    zun::CByteBuffer out;
    appData.read(zun::CString("item"), out, zun::kAppDataRaw, true);
  }
  std::filesystem::remove_all(library, ec);
  return 0;
}
