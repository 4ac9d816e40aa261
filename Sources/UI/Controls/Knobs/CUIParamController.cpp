#include "CUIParamController.h"

#include <cstdio>

#include "CUIParam.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CUIParamController";

CString flag(bool on) {
  return CString(on ? "1" : "0");
}

}  // namespace

CUIParamController::~CUIParamController() = default;

CObject* CUIParamController::create() {
  return poolNew<CUIParamController>();
}

void CUIParamController::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
}

CError* CUIParamController::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString& name = getAttrString("ui-param");
  m_param = name.isEmpty() ? nullptr : dynamic_cast<CUIParam*>(findObject(name));
  return nullptr;
}

void CUIParamController::note(const CString& line) {
  m_calls.add(line);
}

void CUIParamController::beginDrag(int32_t mode, int32_t first, int32_t count, int32_t extra) {
  m_dragging = true;
  note(CString("beginDrag ") + CString::fromInt(mode) + " " + CString::fromInt(first) + " " +
       CString::fromInt(count) + " " + CString::fromInt(extra));
}

void CUIParamController::drag(bool fine, bool moveCursor, bool relative) {
  note(CString("drag ") + flag(fine) + " " + flag(moveCursor) + " " + flag(relative));
}

void CUIParamController::endDrag() {
  m_dragging = false;
  note(CString("endDrag"));
}

void CUIParamController::onWheel(int32_t first, int32_t count, bool fine, double step) {
  char number[32];
  std::snprintf(number, sizeof number, "%g", step);
  note(CString("onWheel ") + CString::fromInt(first) + " " + CString::fromInt(count) + " " +
       flag(fine) + " " + number);
}

}  // namespace zun
