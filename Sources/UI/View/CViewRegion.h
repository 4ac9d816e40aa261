#pragma once

// A clipping rectangle of a view in window pixels. Region 0 is the view's clip rectangle,
// region 1 its total rectangle clipped by region 0 (with the opaque part); controls add
// more, each clipped by region 0.

#include <cstdint>

#include "CLinearBitmap.h"

namespace zun {

struct CRenderSector;

struct CViewRegion {
  // The clipped rectangle in cell coordinates, cut to the cell's clip rectangle; false
  // when nothing is left.
  static bool clipToSector(const CViewRegion& region, const CRenderSector& sector, CRect32& out);
  // The opaque rectangle moved into cell coordinates; false when the region has none.
  static bool getOpaqueRect(const CViewRegion& region, const CRenderSector& sector,
                            CRect32& out);

  uint32_t hasOpaqueRect = 0;
  CViewRegion* parent = nullptr;
  CRect32 opaqueRect{0, 0, 0, 0};
  CRect32 clippedRect{0, 0, 0, 0};
  CRect32 rect{0, 0, 0, 0};
};

}  // namespace zun
