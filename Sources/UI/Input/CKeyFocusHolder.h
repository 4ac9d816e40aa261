#pragma once

// The process-wide record of the window renderer that holds the keyboard focus. setFocus
// records a new holder and makes its native view the first responder through a hook that
// the window layer installs (the native call, makeFirstResponder:); clearFocus forgets
// the holder when it is the given one. Both lock a recursive mutex, which the native
// content view also takes while it reads the holder (CLock).

#include <mutex>

#include "CProcessSlot.h"

namespace zun {

class CWindowRenderer;

class CKeyFocusHolder {
public:
  // Makes the renderer's native view the first responder of its native window.
  using FirstResponderHook = void (*)(CWindowRenderer* renderer, void* context);

  // Holds the holder's mutex for a scope (readers on any thread).
  class CLock {
  public:
    CLock() : m_lock(instance().m_mutex) {}

  private:
    std::lock_guard<std::recursive_mutex> m_lock;
  };

  // The process-wide holder: made by the start-up (or else on first use), released at
  // unload; a holder made again after that starts with no focus and no hook.
  static CKeyFocusHolder& instance();
  static void startup();
  static void teardown();
  static bool isMade();

  void setFocus(CWindowRenderer* renderer);
  void clearFocus(CWindowRenderer* renderer);
  // The holder, read under the mutex.
  CWindowRenderer* holder();
  void setFirstResponderHook(FirstResponderHook hook, void* context);

private:
  friend class CProcessSlot<CKeyFocusHolder>;
  CKeyFocusHolder() = default;
  static CProcessSlot<CKeyFocusHolder> s_slot;

  std::recursive_mutex m_mutex;
  CWindowRenderer* m_holder = nullptr;
  FirstResponderHook m_hook = nullptr;
  void* m_hookContext = nullptr;
};

}  // namespace zun
