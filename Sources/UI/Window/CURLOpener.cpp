#include "CURLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CLog.h"
#include "CZunMemAllocator.h"

extern char** environ;

namespace zun {

namespace {

constexpr const char* kHeader = "Sources/UI/CURLOpener";

bool hasSchemePrefix(const std::string& text, const char* scheme) {
  size_t i = 0;
  for (; scheme[i]; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

void (*CURLOpener::s_spawn)(const std::vector<std::string>&) = &CURLOpener::spawnAndWait;

CObject* CURLOpener::create() {
  return poolNew<CURLOpener>();
}

void CURLOpener::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CURLOpener, kHeader, CRegErrors::kLocatedNamed> r(info);
  r.handler<&CURLOpener::onOpenUrl>("open-url");
}

bool CURLOpener::buildArguments(const CString& url, std::vector<std::string>& argv) {
  argv.clear();
  CString address = url;
  address.replaceAll(" ", "%20");
  const CByteBuffer bytes = address.toUTF8();
  const std::string text =
      bytes.size() ? std::string(reinterpret_cast<const char*>(bytes.data())) : std::string();
  // A 0 inside the text would cut the argument short: refuse rather than open another page.
  if (bytes.size() != text.size() + 1) return false;
  if (text.empty() || text[0] == '-') return false;
  if (!hasSchemePrefix(text, "http://") && !hasSchemePrefix(text, "https://")) return false;
  argv.push_back("xdg-open");
  argv.push_back(text);
  return true;
}

CError* CURLOpener::onOpenUrl() {
  std::vector<std::string> argv;
  if (!buildArguments(getAttrString("url"), argv)) {
    const CByteBuffer name = getFullName().toUTF8();
    CConsole::printLine("URL not opened: only http and https addresses are. // %s",
                        name.size() ? reinterpret_cast<const char*>(name.data()) : "");
    return nullptr;
  }
  s_spawn(argv);
  return nullptr;
}

void CURLOpener::spawnAndWait(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) return;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace zun
