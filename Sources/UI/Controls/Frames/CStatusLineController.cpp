#include "CStatusLineController.h"

#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CStatusLineController";

}  // namespace

CStatusLineController::~CStatusLineController() = default;

CObject* CStatusLineController::create() {
  return poolNew<CStatusLineController>();
}

CError* CStatusLineController::onMouseEnter() {
  if (CError* e = CFrame::onMouseEnter()) return ZUN_LOCATION(kPath, e, getFullName());
  const bool bottom = getAttrString("placement") == CString("bottom");
  if (CError* e = setAttr(CString("placement"), CString(bottom ? "top" : "bottom"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
