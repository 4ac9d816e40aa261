#pragma once

// A late-bound reference from an owner object to an object of class T named by a path.
// The path is looked up again at every access; the owner's subscriptions follow the
// path when the reference is bound again.

#include <cstdio>
#include <type_traits>

#include "CCheckedObject.h"
#include "CLog.h"
#include "CObject.h"

namespace zun {

template <typename P>
class CTarget;

template <typename T>
class CTarget<T*> : public CCheckedObject {
public:
  CTarget() = default;
  CTarget(const CTarget&) = delete;
  CTarget& operator=(const CTarget&) = delete;
  virtual ~CTarget() { unlistenAll(); }

  bool reportMissing = false;

  void init(CObject* owner, const CString& defaultName, const CString& changeEvent,
            CObject* changeEventObject, const CString& nameAttr) {
    m_nameAttr = nameAttr;
    m_changeEvent = changeEvent;
    m_changeEventObject = changeEventObject ? changeEventObject : owner;
    reportMissing = false;
    m_target = nullptr;
    m_defaultName = defaultName;
    m_owner = owner;
    const CString path = getTargetName();
    m_fullName = m_owner->resolvePathName(path);
    for (auto& entry : m_subscriptions) {
      if (!m_lastInitName.isEmpty())
        m_owner->unlistenObject(m_owner->resolvePathName(m_lastInitName), entry.key);
      if (!path.isEmpty()) m_owner->listenObject(m_fullName, entry.key, entry.value);
    }
    m_lastInitName = path;
    notifyTargetChanged();
  }

  CString getTargetName() const {
    if (m_owner && !m_nameAttr.isEmpty()) return m_owner->getAttrString(m_nameAttr);
    return m_defaultName;
  }

  T* resolve() {
    if (!m_owner) {
      if (reportMissing) logMissing();
      return nullptr;
    }
    CObject* found = m_owner->findObject(getTargetName());
    T* typed = cast(found);
    if (typed != m_target) {
      m_target = typed;
      notifyTargetChanged();
    }
    if (reportMissing && !m_target) {
      logMissing();
      logLine("Owner: %s", m_owner->getFullName());
    }
    return m_target;
  }

  T* get() {
    if (T* t = resolve()) return t;
    CConsole::print("NULL pointer usage detected!", true);
    if (m_owner) logLine("Owner: %s", m_owner->getFullName());
    logLine("ObjectName: %s", getTargetName());
    return nullptr;
  }

  void listen(const CString& event, const CString& handler) {
    m_subscriptions.findOrInsert(event)->value = handler;
    const CString path = getTargetName();
    if (!path.isEmpty() && m_owner) {
      m_fullName = m_owner->resolvePathName(path);
      m_owner->listenObject(m_fullName, event, handler);
    }
    if (event == CString("view-area-update")) m_viewAreaUpdates = true;
  }

  void notifyTargetChanged() {
    if (!m_changeEvent.isEmpty() && m_changeEventObject) {
      if (CError* e = m_changeEventObject->runEvent(m_changeEvent)) {
        CError::log(e);
        CError::free(e);
      }
    }
    if (m_viewAreaUpdates && m_target) {
      if (CObject* object = asObject(m_target)) {
        if (CError* e = object->runEvent(CString("request-view-area-updates"))) {
          CError::log(e);
          CError::free(e);
        }
      }
    }
  }

  void unlistenAll() {
    if (!m_fullName.isEmpty()) {
      for (auto& entry : m_subscriptions) m_owner->unlistenObject(m_fullName, entry.key);
      m_fullName = CString();
    }
    m_nameAttr = CString();
    m_changeEvent = CString();
    m_changeEventObject = nullptr;
    reportMissing = false;
    m_target = nullptr;
    m_subscriptions.clear();
    m_viewAreaUpdates = false;
    m_defaultName = CString();
    m_owner = nullptr;
  }

  const CString& fullName() const { return m_fullName; }
  CObject* owner() const { return m_owner; }

private:
  // Any object for T = CObject; otherwise the class check (down- or cross-cast).
  static T* cast(CObject* object) {
    if (!object) return nullptr;
    if constexpr (std::is_same_v<T, CObject>)
      return object;
    else
      return dynamic_cast<T*>(object);
  }
  static CObject* asObject(T* target) {
    if constexpr (std::is_base_of_v<CObject, T>)
      return target;
    else
      return dynamic_cast<CObject*>(target);
  }
  static void logLine(const char* format, const CString& text) {
    const CString narrow = CString::copyAsNarrow(text);
    CConsole::printLine(format, narrow.narrowData());
  }
  void logMissing() const {
    const CString path = CString::copyAsNarrow(getTargetName());
    const CString attr = CString::copyAsNarrow(m_nameAttr);
    CConsole::printLine("Target object not found: %s (attr: %s)", path.narrowData(),
                        attr.narrowData());
  }

  CString m_nameAttr;
  CString m_changeEvent;
  CObject* m_changeEventObject = nullptr;
  CString m_fullName;
  T* m_target = nullptr;
  CStringMap m_subscriptions;
  bool m_viewAreaUpdates = false;
  CString m_defaultName;
  CString m_lastInitName;
  CObject* m_owner = nullptr;
};

}  // namespace zun
