#pragma once

// The prepared layers of one image of a view's image set: filled in the prepare pass
// (CView::prepareImage), drawn by CView::drawImage, possibly tiled.

#include <cstdint>

#include "CArray.h"
#include "CImageDrawItem.h"

namespace zun {

struct CImageDrawList {
  // The image's size in window pixels.
  int32_t tileWidth = 0;
  int32_t tileHeight = 0;
  // One item per layer, in layer order; the items belong to the window's pool.
  CArray<CImageDrawItem*, 4> items;
  // 0: nothing to draw.
  int32_t count = 0;
};

}  // namespace zun
