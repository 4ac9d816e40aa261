#pragma once

// The object of one editor window, named by its root view's "window" attribute. Views
// run their window events on it and listen to its per-frame "render" event; here it
// holds only that interface, the native window side fills it in.

#include "CObject.h"
#include "CString.h"

namespace zun {

class CWindowRenderer : public CObject {
public:
  CWindowRenderer() = default;
  ~CWindowRenderer() override = default;

  virtual CError* onContentReady() { return nullptr; }
  virtual CError* onUpdateWindowBounds() { return nullptr; }
  virtual CError* onCloseWindow() { return nullptr; }
  virtual CError* onMinimizeWindow() { return nullptr; }
  virtual CError* onFocusLost() { return nullptr; }
  // The per-frame event views step their animations on.
  CError* sendRender() { return sendEvent(CString("render"), false); }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // Full name of the window's root view.
  CString rootViewPath;
};

}  // namespace zun
