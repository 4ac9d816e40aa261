#pragma once

// The quick preset selector's watch on one of its two stored lists: every stored write
// of the item posts "shared-banks-update" to the selector through the event bridge, so
// the selector reloads on its own thread, never inside the store's write.

#include "CAppDataBridgedListener.h"

namespace zun {

class CQuickPresetSelector;

class CQuickPresetSelectorListListener : public CAppDataBridgedListener {
public:
  explicit CQuickPresetSelectorListListener(CQuickPresetSelector* owner);
  CQuickPresetSelector* selector() const { return m_selector; }

private:
  CQuickPresetSelector* m_selector;
};

}  // namespace zun
