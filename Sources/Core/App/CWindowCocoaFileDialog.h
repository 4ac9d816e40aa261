#pragma once

// The file dialog's native target: a window that is never shown, one per request, that
// receives the delayed messages opening the panel and closing the request. It releases
// itself when closed.

#include <cstdint>

#include "NSWindow.h"

namespace zun {
class CFileDialog;
}

class CWindowCocoaFileDialog_k4tzrw0e : public NSWindow {
public:
  static CWindowCocoaFileDialog_k4tzrw0e* alloc() { return new CWindowCocoaFileDialog_k4tzrw0e(); }
  CWindowCocoaFileDialog_k4tzrw0e* initZunFileDialog(zun::CFileDialog* dialog);
  // Each posts the matching message below to the main run loop with delay 0.
  void postZunEventOpen(int32_t id);
  void postZunEventClose(int32_t id);
  void postedZunEventOpen(int32_t id);
  void postedZunEventClose(int32_t id);

private:
  CWindowCocoaFileDialog_k4tzrw0e() = default;
  zun::CFileDialog* m_zunFileDialog = nullptr;
};
