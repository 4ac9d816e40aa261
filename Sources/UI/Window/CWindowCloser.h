#pragma once

// "ui:window-closer": closes windows once their views have confirmed. Here only the
// queue interface the shared data fills; the window layer does the asking and closing.

#include "CObject.h"

namespace zun {

class CWindowCloser : public CObject {
public:
  CWindowCloser() = default;
  ~CWindowCloser() override = default;

  // A new close queue for the window that asked to close.
  virtual void openQueue(const CString& windowName) { (void)windowName; }
  // Adds the root view of a window to close.
  virtual void addToQueue(const CString& rootViewName) { (void)rootViewName; }
  virtual CError* startQueue() { return nullptr; }

  static CObject* create();
};

// "ui:window-opener": opens pop-up windows by request; only the call the shared data
// forwards is declared here.
class CWindowOpener : public CObject {
public:
  CWindowOpener() = default;
  ~CWindowOpener() override = default;

  virtual CError* openWindow(const CString& ownerPath, const CString& tag, const CString& name,
                             CAttrMap* parameters, const CString& waitForPath, bool showError) {
    (void)ownerPath, (void)tag, (void)name, (void)parameters, (void)waitForPath, (void)showError;
    return nullptr;
  }

  static CObject* create();
};

}  // namespace zun
