#pragma once

// "ui:window-shared-data": the state shared by all windows of one editor, found at
// "ui.window-shared-data". So far it holds the list of the editor's windows.

#include "CObject.h"
#include "CStringList.h"

namespace zun {

class CWindowSharedData : public CObject {
public:
  CWindowSharedData() = default;
  ~CWindowSharedData() override = default;

  static CObject* create();

  // Full names of the editor's window renderers, in the order they registered.
  CStringList windows;
};

}  // namespace zun
