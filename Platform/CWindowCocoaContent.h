#pragma once

// Stand-in for the window layer's content view: the view an editor window draws into.
// The window object behind an editor sends it initWithFrame: with the window size and
// then initZunWindow: with itself; views a plug-in hands to its host derive from it.

#include "AppKit.h"

class CWindowCocoaContent_k4tzrw0e : public NSView {
public:
  // Links the view to its window object (not owned); returns the view.
  CWindowCocoaContent_k4tzrw0e* initZunWindow(void* window);
  void* zunWindow() const { return m_window; }

protected:
  CWindowCocoaContent_k4tzrw0e() = default;

private:
  void* m_window = nullptr;
};
