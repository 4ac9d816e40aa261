#include "CStatusLineController.h"

#include "CWindowSharedData.h"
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
  // The view now under the pointer takes the hover (after the running hover update), so the
  // line counts as left: a later move into its new place enters it again and it jumps back,
  // rather than covering what the pointer went to.
  if (CError* e = ensureLayout()) return ZUN_LOCATION(kPath, e, getFullName());
  if (!sharedData) return nullptr;
  CView* under = sharedData->findViewAt(getWindow(), 0, false);
  if (under == this) return nullptr;
  if (CError* e = sharedData->updateTopHover(under)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
