#pragma once

// Tree object ("ui:ui-event-bridge") that owns a CUIEventBridge and is the bridge of
// every object below it.

#include "CObjectEventBridge.h"
#include "CUIEventBridge.h"

namespace zun {

class CStdEventBridge : public CObjectEventBridgeHandler {
public:
  CStdEventBridge();
  ~CStdEventBridge() override;
  // Drops the pending events first, so none runs on a half-destroyed subtree.
  void deinit() override;
  CUIEventBridge* bridge() const { return m_bridge; }

  static CObject* create();

private:
  CUIEventBridge* m_bridge;
};

}  // namespace zun
