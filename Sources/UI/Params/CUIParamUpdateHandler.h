#pragma once

// The mix-in of every object that owns UI parameters. Plain way (nothing registered):
// every UI-parameter child reaches the owner's attach, activate, deactivate and change
// operations. Registered way (registerUIParam): each attaching parameter is matched to
// the registration of its full name; the handler keeps whether every required
// registration is usable, disables an owner view while one is not, and delivers value
// changes as update records only while all are usable. Editor thread only.

#include <cstdint>

#include "CCheckedObject.h"
#include "CError.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CObject;
class CUIParam;

// One value change of a registered parameter.
struct CUIParamUpdate {
  int32_t first = 0;
  int32_t count = 0;  // 0: a full refresh
  CUIParam* param = nullptr;
  int32_t index = 0;  // registration index
};

class CUIParamUpdateHandler : public CCheckedObject {
public:
  CUIParamUpdateHandler() = default;
  virtual ~CUIParamUpdateHandler() = default;
  CUIParamUpdateHandler(const CUIParamUpdateHandler&) = delete;
  CUIParamUpdateHandler& operator=(const CUIParamUpdateHandler&) = delete;

  // --- What owners override (the defaults do nothing) ---------------------------------
  virtual void onUIParamAttach(CUIParam* param) { (void)param; }
  virtual void onUIParamActivate(CUIParam* param) { (void)param; }
  virtual void onUIParamDeactivate(CUIParam* param) { (void)param; }
  virtual CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) {
    (void)param;
    (void)first;
    (void)count;
    return nullptr;
  }
  virtual CError* onUIParamUpdate(const CUIParamUpdate& update) {
    (void)update;
    return nullptr;
  }
  virtual CError* onUIParamActivityChange(bool allActive) {
    (void)allActive;
    return nullptr;
  }

  // --- Registration and delivery --------------------------------------------------------
  // Owners register in their init, before their children initialise; indices count
  // from 0 in call order.
  int32_t registerUIParam(const CString& name, bool required);
  CError* performRegisterUIParam(CUIParam* param);
  CError* checkUIParamActivity();
  CError* notifyUIParamActivated(CUIParam* param);
  CError* notifyUIParamDeactivated(CUIParam* param);
  CError* handleUIParam(CUIParam* param, int32_t first, int32_t count);

  // --- State ------------------------------------------------------------------------------
  // The parameter bound to a registration index, or null.
  CUIParam* registeredParam(int32_t index) const;
  bool hasRegistrations() const { return m_hasRegistrations; }
  bool isAllActive() const { return m_allActive; }
  int32_t registrationCount() const { return m_registrations.count(); }

  // Options an owner sets in its constructor or init.
  bool debugTrace = false;
  bool disableIfAbsent = true;
  bool disableIfInactive = true;
  bool tolerateAbsent = false;

private:
  struct CRegistration {
    bool required = true;
    CString name;
    CUIParam* param = nullptr;
  };

  void trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  CObject* ownerObject();

  bool m_allActive = false;
  // A check is running: the activity notices its own reads cause are part of it.
  bool m_checking = false;
  bool m_hasRegistrations = false;
  int32_t m_nextIndex = 0;
  CMap<int32_t, CRegistration> m_registrations;
};

}  // namespace zun
