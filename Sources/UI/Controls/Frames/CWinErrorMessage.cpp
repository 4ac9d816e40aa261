#include "CWinErrorMessage.h"

#include "CClipboard.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kHeader = "Sources/UI/Controls/CWinErrorMessage";

}  // namespace

CWinErrorMessage::~CWinErrorMessage() = default;

CObject* CWinErrorMessage::create() {
  return poolNew<CWinErrorMessage>();
}

void CWinErrorMessage::registerHandlers(CClassInfo* info) {
  CFrame::registerHandlers(info);
  info->addHandler("copy-to-clipboard", [](CObject* o) -> CError* {
    if (CError* e = static_cast<CWinErrorMessage*>(o)->onCopyToClipboard())
      return ZUN_LOCATION(kHeader, e, CString::empty());
    return nullptr;
  });
}

CError* CWinErrorMessage::onCopyToClipboard() {
  CClipboard::setText(getAttrString("title-message"));
  return nullptr;
}

}  // namespace zun
