#pragma once

// A canvas whose pixels live in a native bitmap (3 samples in 32-bit pixels, the fourth
// byte ignored) that is drawn into the window's view. The window renderer sets the
// backing scale, the grid unit (device pixels that make whole points) and the placement
// (the part of the window, in device pixels with y downward, that this canvas shows).

#include "AppKit.h"
#include "CLinearBitmap.h"

namespace zun {

class CLinearBitmapDC : public CLinearBitmap {
public:
  CLinearBitmapDC() = default;
  ~CLinearBitmapDC() override;

  // Recreates the native objects for the new size; the pixels are not cleared. A size
  // whose byte count does not fit in 31 bits is refused.
  CError* resize(int32_t width, int32_t height, bool clear) override;
  void releaseImage();
  // Draws the part of the canvas inside dirty (device pixels, y downward), widened to
  // the grid unit, into the view.
  void drawToView(NSView* view, const CRect32& dirty);

  double backingScale = 1.0;
  int32_t gridUnit = 1;
  CRect32 placement{0, 0, 0, 0};
  NSImage* nativeImage = nullptr;
  NSBitmapImageRep* nativeBitmap = nullptr;
};

}  // namespace zun
