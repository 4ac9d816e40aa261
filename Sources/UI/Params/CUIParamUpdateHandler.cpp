#include "CUIParamUpdateHandler.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "CLog.h"
#include "CObject.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "private/CUIParamOwnerView.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CUIParamUpdateHandler";

CError* located(CError* e, int line) {
  return CError::make(e, CString(kPath), line, CString::empty(), CString::empty());
}

std::string narrow(const CString& s) {
  return std::string(CString::copyAsNarrow(s).narrowData());
}

}  // namespace

void CUIParamUpdateHandler::trace(const char* format, ...) const {
  if (!debugTrace) return;
  char line[CConsole::kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  CConsole::print(line, true);
}

CObject* CUIParamUpdateHandler::ownerObject() {
  return dynamic_cast<CObject*>(this);
}

int32_t CUIParamUpdateHandler::registerUIParam(const CString& name, bool required) {
  m_hasRegistrations = true;
  const int32_t index = m_nextIndex++;
  CRegistration& r = m_registrations.findOrInsert(index)->value;
  r.required = required;
  r.name = name;
  r.param = nullptr;
  trace("registerUIParam %i %s", index, narrow(name).c_str());
  return index;
}

CUIParam* CUIParamUpdateHandler::registeredParam(int32_t index) const {
  auto* node = m_registrations.find(index);
  return node ? node->value.param : nullptr;
}

CError* CUIParamUpdateHandler::performRegisterUIParam(CUIParam* param) {
  if (!m_hasRegistrations) {
    onUIParamAttach(param);
    return nullptr;
  }
  CObject* owner = ownerObject();
  if (!owner)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CUIParamUpdateHandler_registerUIParam_NotObject Not an "
                                "object."));
  const CString& full = param->getFullName();
  for (auto& entry : m_registrations) {
    if (owner->resolvePathName(entry.value.name) != full) continue;
    entry.value.param = param;
    trace("performRegisterUIParam %i %s %p", entry.key, narrow(entry.value.name).c_str(),
          static_cast<void*>(param));
    if (CError* e = checkUIParamActivity()) return located(e, __LINE__);
    return nullptr;
  }
  trace("performRegisterUIParam NOT HANDLED %s", narrow(full).c_str());
  return nullptr;
}

CError* CUIParamUpdateHandler::checkUIParamActivity() {
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(m_checking);
  const bool wasActive = m_allActive;
  m_allActive = true;
  for (auto& entry : m_registrations) {
    const CRegistration& r = entry.value;
    if (!r.required) continue;
    const bool usable = r.param ? r.param->updateActiveState() : tolerateAbsent;
    if (!usable) {
      m_allActive = false;
      trace("param %s is absent or inactive", narrow(r.name).c_str());
      break;
    }
  }
  if (disableIfAbsent || disableIfInactive) {
    CObject* owner = ownerObject();
    const bool isView = owner && CUIParamOwnerView::isView(owner);
    bool disabled = isView && owner->getAttrBool("is-disabled");
    for (auto& entry : m_registrations) {
      const CRegistration& r = entry.value;
      if (!r.required) continue;
      if (!r.param) {
        if (tolerateAbsent) continue;
        if (disableIfAbsent) {
          disabled = true;
          break;
        }
        continue;
      }
      if (!disableIfInactive) continue;
      if (!r.param->updateActiveState()) {
        disabled = true;
        CParamBridge* b = r.param->bridge();
        trace("param %s is inactive", b ? narrow(b->getFullName()).c_str() : "");
        break;
      }
    }
    trace("checkUIParamActivity active=%i disable=%i", int(m_allActive), int(disabled));
    if (isView)
      if (CError* e = CUIParamOwnerView::setDisabled(owner, disabled)) return located(e, __LINE__);
  }
  if (m_allActive != wasActive)
    if (CError* e = onUIParamActivityChange(m_allActive)) return located(e, __LINE__);
  return nullptr;
}

CError* CUIParamUpdateHandler::notifyUIParamActivated(CUIParam* param) {
  if (m_hasRegistrations) {
    if (m_checking) return nullptr;
    if (CError* e = checkUIParamActivity()) return located(e, __LINE__);
    return nullptr;
  }
  onUIParamActivate(param);
  return nullptr;
}

CError* CUIParamUpdateHandler::notifyUIParamDeactivated(CUIParam* param) {
  if (m_hasRegistrations) {
    if (m_checking) return nullptr;
    if (CError* e = checkUIParamActivity()) return located(e, __LINE__);
    return nullptr;
  }
  onUIParamDeactivate(param);
  return nullptr;
}

CError* CUIParamUpdateHandler::handleUIParam(CUIParam* param, int32_t first, int32_t count) {
  if (!m_hasRegistrations) {
    if (CError* e = onUIParamChange(param, first, count)) return located(e, __LINE__);
    return nullptr;
  }
  if (CError* e = checkUIParamActivity()) return located(e, __LINE__);
  trace("handleUIParam active=%i", int(m_allActive));
  // Changes that arrive while a required parameter is unusable are dropped.
  if (!m_allActive) return nullptr;
  for (auto& entry : m_registrations) {
    if (entry.value.param != param) continue;
    CUIParamUpdate update;
    update.first = first;
    update.count = count;
    update.param = param;
    update.index = entry.key;
    if (CError* e = onUIParamUpdate(update)) return located(e, __LINE__);
    return nullptr;
  }
  return nullptr;
}

}  // namespace zun
