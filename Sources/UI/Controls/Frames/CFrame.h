#pragma once

// "ui:frame-base" and "ui:shadow": a panel drawn from nine pieces of the view's image set
// (corners, tiled edges, an optional tiled centre texture or a flat fill in the colour of
// image 5), with a gap in the top edge around a caption view. Base of buttons, drag
// frames and the status line. Layout and prepare run on the main thread; draw only reads
// what the last prepare left, on paint workers.

#include <cstdint>

#include "CImageDrawList.h"
#include "CTarget.h"
#include "CView.h"

namespace zun {

class CFrame : public CView {
public:
  CFrame() = default;
  ~CFrame() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  double getOpaqueness() override { return m_opaque ? 1.0 : 0.0; }
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* onCaptionChanged();
  virtual void updateTitle();
  virtual void updateBorders();

  // Piece grid: columns 0..3 (3 = right part of a split top edge), rows 0..2.
  static constexpr int32_t kColumns = 4;
  static constexpr int32_t kRows = 3;
  // The image (range-relative) each piece shows; -1 for column 3 rows 1, 2.
  static int32_t pieceImage(int32_t column, int32_t row);
  // Whether the piece is drawn with the frame's current flags.
  bool isPieceDrawn(int32_t column, int32_t row) const;

  // What tests and subclasses read.
  int32_t pieceRegion(int32_t column, int32_t row) const { return m_regions[column][row]; }
  const int32_t* piecePosition(int32_t column, int32_t row) const { return m_positions[column][row]; }
  bool hasVisiblePieces() const { return m_hasVisiblePieces; }
  const CColorRamp* fillColor() const { return m_fillColor; }

protected:
  bool m_hasBorders = false;
  bool m_hasCenter = false;
  bool m_cornersOnly = false;
  bool m_fixedFrame = false;
  bool m_layoutDirty = true;

private:
  bool takeFillColor();

  CTarget<CView*> m_caption;
  CColorRamp* m_fillColor = nullptr;
  uint32_t m_fillShade = 0;
  CImageDrawList m_lists[kColumns][kRows];
  int32_t m_regions[kColumns][kRows] = {};
  int32_t m_positions[kColumns][kRows][2] = {};
  bool m_hasVisiblePieces = false;
  bool m_ignoreColorOpacity = false;
  bool m_texturedBackground = false;
  int32_t m_textureOffsetX = 0;
  bool m_opaque = false;
};

}  // namespace zun
