#pragma once

// An update listener that knows the object it works for.

#include "CUpdateNotifier.h"

namespace zun {

template <typename Owner>
class COwnedUpdateListener : public CUpdateListener {
public:
  explicit COwnedUpdateListener(Owner* owner) : m_owner(owner) {}
  Owner* owner() const { return m_owner; }

private:
  Owner* m_owner;
};

}  // namespace zun
