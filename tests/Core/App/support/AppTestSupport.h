#pragma once

// Helpers of the application tests: the system tests' temporary folder, environment and
// log capture, plus a store folder set up for one test.

#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "../../System/support/SystemTestSupport.h"
#include "CError.h"
#include "CObject.h"
#include "CString.h"
#include "TestText.h"

namespace zuntest {

// Indexes the product's embedded resources once per process.
void indexProductResources();

// Registers the system's types once per process.
void ensureTypes();
// A root with a notify server of its own.
zun::CObject* makeRoot();
// A fully initialised child made by type id with the given attributes (text pairs).
zun::CError* makeChild(zun::CObject* parent, const char* type, const char* name,
                       std::initializer_list<std::pair<const char*, const char*>> attrs,
                       zun::CObject** out = nullptr);

using zun::test::takeMessage;

// A temporary user library folder (the Preferences folder lies below it) and an empty
// bundle folder, for one test.
class PrefsScope {
public:
  PrefsScope();
  ~PrefsScope();
  std::string prefs() const;  // the Preferences folder, with a trailing '/'
  const zun::test::CScratchFolder& root() const { return m_root; }

private:
  zun::test::CScratchFolder m_root;
  ScopedEnv m_library;
  zun::CString m_oldBundleFolder;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace zuntest
