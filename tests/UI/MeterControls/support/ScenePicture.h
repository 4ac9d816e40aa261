#pragma once

// Pictures of painted meter scenes read back by pixel.

#include <cstdint>
#include <vector>

#include "CDynamicPalette.h"
#include "support/ControlsTestSupport.h"

namespace zun::test {

// The picture of a painted control tree, read back by pixel.
struct CScenePicture {
  ~CScenePicture() {
    if (view) objc_release(view);
  }
  // Lays out at scale and paints with workers extra threads.
  void paintTree(CControlTree& tree, double scale, int workers) {
    tree.layoutAt(scale);
    paintCells(tree.main, workers, workers);
    if (view) objc_release(view);
    view = copyCells(tree.main, scale);
    picture = pictureOf(view);
  }
  std::vector<int> at(int64_t x, int64_t y) const { return rgbAt(picture, x, y); }
  // The full shade of a palette colour.
  static std::vector<int> shadeOf(CControlTree& tree, const char* name) {
    const CPixel32 p = tree.palette->getColor(CString(name), 0.0)->shades[255];
    return {p.red, p.green, p.blue};
  }
  NSView* view = nullptr;
  CPicture picture;
};

}  // namespace zun::test
