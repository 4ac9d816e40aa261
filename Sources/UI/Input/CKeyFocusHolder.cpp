#include "CKeyFocusHolder.h"

namespace zun {

CProcessSlot<CKeyFocusHolder> CKeyFocusHolder::s_slot;

CKeyFocusHolder& CKeyFocusHolder::instance() {
  return s_slot.get();
}

void CKeyFocusHolder::startup() {
  s_slot.make();
}

void CKeyFocusHolder::teardown() {
  s_slot.release();
}

bool CKeyFocusHolder::isMade() {
  return s_slot.isMade();
}

void CKeyFocusHolder::setFocus(CWindowRenderer* renderer) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (renderer == m_holder) return;
  clearFocus(m_holder);
  m_holder = renderer;
  if (renderer && m_hook) m_hook(renderer, m_hookContext);
}

void CKeyFocusHolder::clearFocus(CWindowRenderer* renderer) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (renderer == m_holder) m_holder = nullptr;
}

CWindowRenderer* CKeyFocusHolder::holder() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_holder;
}

void CKeyFocusHolder::setFirstResponderHook(FirstResponderHook hook, void* context) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_hook = hook;
  m_hookContext = context;
}

}  // namespace zun
