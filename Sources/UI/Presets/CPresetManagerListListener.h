#pragma once

// The preset manager's watch on its bank item: every stored write of the item (by any
// manager of the process, itself included) posts "shared-banks-update" to the manager
// through the event bridge, so the manager reloads on its own thread, never inside the
// store's write.

#include "CAppDataBridgedListener.h"

namespace zun {

class CPresetManager;

class CPresetManagerListListener : public CAppDataBridgedListener {
public:
  explicit CPresetManagerListListener(CPresetManager* owner);
  CPresetManager* manager() const { return m_manager; }

private:
  CPresetManager* m_manager;
};

}  // namespace zun
