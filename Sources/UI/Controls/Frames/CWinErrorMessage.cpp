#include "CWinErrorMessage.h"

#include "CClassRegistration.h"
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
  CClassRegistration<CWinErrorMessage, kHeader> r(info);
  r.handler<&CWinErrorMessage::onCopyToClipboard>("copy-to-clipboard");
}

CError* CWinErrorMessage::onCopyToClipboard() {
  CClipboard::setText(getAttrString("title-message"));
  return nullptr;
}

}  // namespace zun
