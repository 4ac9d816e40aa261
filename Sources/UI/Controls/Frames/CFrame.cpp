#include "CFrame.h"

#include <algorithm>
#include <cmath>

#include "CClassRegistration.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CFrame";
constexpr const char* kHeader = "Sources/UI/Controls/CFrame";

// [column][row]; column 3 is the right part of a split top edge.
constexpr int32_t kPieceImages[CFrame::kColumns][CFrame::kRows] = {
    {6, 1, 4}, {3, 8, 0}, {7, 2, 5}, {3, -1, -1}};

}  // namespace

CFrame::~CFrame() = default;

CObject* CFrame::create() {
  return poolNew<CFrame>();
}

void CFrame::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CFrame, kHeader> r(info);
  r.handler<&CFrame::onCaptionChanged>("caption-changed");
}

int32_t CFrame::pieceImage(int32_t column, int32_t row) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return -1;
  return kPieceImages[column][row];
}

bool CFrame::isPieceDrawn(int32_t column, int32_t row) const {
  if (pieceImage(column, row) < 0) return false;
  const bool corner = (column == 0 || column == 2) && (row == 0 || row == 2);
  if (m_cornersOnly && !corner) return false;
  if (column == 1 && row == 1 && !m_texturedBackground) return false;
  return true;
}

CError* CFrame::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_caption.init(this, CString(), CString(), nullptr, CString("path-caption"));
  m_caption.listen(CString("title-changed"), CString("caption-changed"));
  m_hasBorders = getAttrBool("has-borders");
  m_hasCenter = getAttrBool("has-center");
  m_cornersOnly = getAttrBool("has-corners-only");
  m_fixedFrame = getAttrBool("is-fixed-frame");
  m_ignoreColorOpacity = getAttrBool("is-ignore-color-opacity");
  m_texturedBackground = getAttrBool("is-textured-background");
  m_textureOffsetX = getAttrInt("textured-background-offset-x");
  if (m_hasBorders || m_cornersOnly)
    for (int32_t c = 0; c < kColumns; ++c)
      for (int32_t r = 0; r < kRows; ++r) m_regions[c][r] = addRegion();
  const CString second = getAttrString("second-layer-color");
  if (!second.isEmpty() && colorTable) {
    CString slot("/");
    slot.append(second);
    colorTable->setSlotName(0, CString());
    colorTable->setSlotName(1, slot);
    colorTable->markDirty();
  }
  return nullptr;
}

CError* CFrame::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  m_layoutDirty = true;
  return nullptr;
}

CError* CFrame::onCaptionChanged() {
  m_layoutDirty = true;
  invalidate();
  return nullptr;
}

bool CFrame::takeFillColor() {
  CColorRamp* ramp = nullptr;
  int32_t shade = 0;
  getImageLayerColor(5, true, ramp, shade);
  m_fillColor = ramp;
  m_fillShade = uint32_t(std::clamp(shade, 0, 255));
  if (ramp) m_opaque = ramp->opacity > 0.99;
  return ramp != nullptr;
}

bool CFrame::prepare() {
  m_opaque = false;
  if (!m_hasBorders && !m_cornersOnly) return takeFillColor();
  if (m_layoutDirty) {
    m_layoutDirty = false;
    updateTitle();
    updateBorders();
  }
  if (!m_hasVisiblePieces) return true;
  if (m_hasCenter && !m_texturedBackground)
    takeFillColor();
  else
    m_fillColor = nullptr;
  for (int32_t c = 0; c < kColumns; ++c)
    for (int32_t r = 0; r < kRows; ++r) {
      const int32_t image = pieceImage(c, r);
      if (image < 0) continue;
      if (c == 1 && r == 1 && !m_texturedBackground) continue;
      prepareImage(m_lists[c][r], image, true, m_ignoreColorOpacity ? 1 : 0, nullptr, 1.0);
    }
  return true;
}

void CFrame::updateTitle() {
  m_hasVisiblePieces = false;
  const CViewRect& box = m_fixedFrame ? lastClip : lastTotal;
  const double w = box.width, h = box.height;
  if (w < 0.1 || h < 0.1) return;
  double w6 = 0, h6 = 0, w5 = 0, h5 = 0, w7 = 0, h7 = 0, w4 = 0, h4 = 0;
  getImageSize(6, true, w6, h6, true);
  getImageSize(5, true, w5, h5, true);
  getImageSize(7, true, w7, h7, true);
  getImageSize(4, true, w4, h4, true);
  double left = std::max(w6, w4), top = std::max(h6, h7);
  double right = std::max(w5, w7), bottom = std::max(h5, h4);
  if (left + right > w) {
    const double excess = (left + right - w) / 2;
    left -= excess;
    right -= excess;
  }
  if (top + bottom > h) {
    const double excess = (top + bottom - h) / 2;
    top -= excess;
    bottom -= excess;
  }
  const double widths[3] = {left, w - left - right, right};
  const double heights[3] = {top, h - top - bottom, bottom};
  const double xs[3] = {0, left, w - right};
  const double ys[3] = {0, top, h - bottom};
  const double dx = m_fixedFrame ? lastClip.x - lastTotal.x : 0.0;
  const double dy = m_fixedFrame ? lastClip.y - lastTotal.y : 0.0;
  CViewRect rects[kColumns][kRows] = {};
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t r = 0; r < 3; ++r)
      if (widths[c] > 0.1 && heights[r] > 0.1)
        rects[c][r] = CViewRect{xs[c] + dx, ys[r] + dy, widths[c], heights[r]};
  m_hasVisiblePieces = rects[0][0].width > 0.1;
  CView* caption = m_caption.resolve();
  if (caption && !caption->getAttrString("title").isEmpty() && rects[1][0].width > 0.1) {
    const double p = 5.0 * windowScale();
    const double wc = caption->lastTotal.width;
    CViewRect& first = rects[1][0];
    const double part = first.width * 0.5 - wc * 0.5 - p;
    rects[3][0] = CViewRect{first.x + part + wc + 2 * p, first.y, part, first.height};
    first.width = part;
  }
  if (m_hasBorders || m_cornersOnly)
    for (int32_t c = 0; c < kColumns; ++c)
      for (int32_t r = 0; r < kRows; ++r) {
        const CViewRect& k = rects[c][r];
        // A split part that shrinks below nothing leaves an empty region.
        setRegionRect(m_regions[c][r], k.x, k.y, std::max(0.0, k.width), std::max(0.0, k.height));
      }
}

void CFrame::updateBorders() {
  if (!m_hasBorders && !m_cornersOnly) return;
  const double scaled = static_cast<double>(m_textureOffsetX) * windowScale();
  const int32_t shift = int32_t(std::round(scaled));
  for (int32_t c = 0; c < kColumns; ++c)
    for (int32_t r = 0; r < kRows; ++r) {
      if (!isPieceDrawn(c, r)) continue;
      int32_t* point = m_positions[c][r];
      point[0] = point[1] = 0;
      getAlignedImageCoords(pieceImage(c, r), true, c == 2 ? 1 : -1, r == 2 ? 1 : -1,
                            m_regions[c][r], point);
      if (c == 1 || c == 3) point[0] += shift;
    }
}

void CFrame::draw(CRenderSector& sector) {
  if (!m_hasBorders && !m_cornersOnly) {
    if (m_fillColor) fillRegion(sector, 1, m_fillColor, m_fillShade);
    return;
  }
  if (!m_hasVisiblePieces) return;
  if (m_fillColor) fillRegion(sector, m_regions[1][1], m_fillColor, m_fillShade);
  for (int32_t c = 0; c < kColumns; ++c)
    for (int32_t r = 0; r < kRows; ++r) {
      if (!isPieceDrawn(c, r)) continue;
      const CImageDrawList& list = m_lists[c][r];
      // An image under one pixel is drawn once: tiling it would never cover anything.
      const bool across = (c == 1 || c == 3 || (c == 1 && r == 1)) && list.tileWidth >= 1;
      const bool down = r == 1 && list.tileHeight >= 1;
      drawImage(sector, list, m_positions[c][r][0], m_positions[c][r][1], m_regions[c][r], across,
                down);
    }
}

}  // namespace zun
