#include "CButtonOK.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CIntervalTimer.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CButtonOK";
constexpr const char* kHeader = "Sources/UI/Controls/CButtonOK";

}  // namespace

CButtonOK::~CButtonOK() = default;

CObject* CButtonOK::create() {
  return poolNew<CButtonOK>();
}

void CButtonOK::registerHandlers(CClassInfo* info) {
  CButton::registerHandlers(info);
  CClassRegistration<CButtonOK, kHeader> r(info);
  r.handler<&CButtonOK::onHideOkTitle>("hide-ok-title");
  r.handler<&CButtonOK::onShowOkTitle>("show-ok-title");
}

CError* CButtonOK::onShowOkTitle() {
  if (m_shown) return nullptr;
  m_savedTitle = getAttrString("title");
  m_savedWidth = getAttrString("width");
  // Without a usable scale the width stays as it is rather than becoming infinite.
  const double scale = windowScale();
  if (std::isfinite(scale) && scale > 0.0)
    if (CError* e = setAttrDouble(CString("width"), lastTotal.width / scale, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setAttr(CString("title"), getAttrString("ok-title"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  CAttrMap params;
  params.findOrInsert(CString("interval"))->value.setDouble(getAttrDouble("ok-title-timeout"));
  CIntervalTimer* timer = nullptr;
  if (CError* e = createChild(&timer, getAttrString("timer-tag"), CString("ok-wait-timer"), true,
                              &params, nullptr))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_timer.init(this, timer->getFullName(), CString(), nullptr, CString());
  m_timer.reportMissing = true;
  m_timer.listen(CString("tick"), CString("hide-ok-title"));
  m_shown = true;
  return nullptr;
}

CError* CButtonOK::onHideOkTitle() {
  if (m_timer.owner()) {
    if (CIntervalTimer* timer = m_timer.resolve()) timer->releaseBridged();
    m_timer.unlistenAll();
  }
  if (CError* e = setAttr(CString("title"), m_savedTitle, true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setAttr(CString("width"), m_savedWidth, true)) return ZUN_LOCATION(kPath, e, getFullName());
  m_shown = false;
  return nullptr;
}

}  // namespace zun
