#pragma once

// "ui:url-opener": opens its attribute "url" in the default browser when its event
// "open-url" runs. The address goes to xdg-open as one argument (no shell ever sees it),
// spaces written as "%20"; only http and https addresses are opened, anything else is
// logged and nothing runs. The child is waited for, so none is left behind.

#include <string>
#include <vector>

#include "CObject.h"

namespace zun {

class CURLOpener : public CObject {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  virtual CError* onOpenUrl();

  // The program and its arguments for url; false (nothing to run) when url is refused.
  static bool buildArguments(const CString& url, std::vector<std::string>& argv);
  // Runs argv[0] with argv (looked up on the PATH) and waits for it; tests replace it.
  static void (*s_spawn)(const std::vector<std::string>& argv);
  static void spawnAndWait(const std::vector<std::string>& argv);
};

}  // namespace zun
