#pragma once

namespace zun {

// The four scale values shared by every area of one view tree; the window renderer
// writes them, views read them to convert between window points, pixels and layout units.
struct CViewAreaScale {
  double pixelRatio = 1.0;         // device pixels per window point
  double inversePixelRatio = 1.0;
  double scale = 1.0;              // pixels per layout unit
  double inverseScale = 1.0;
};

}  // namespace zun
