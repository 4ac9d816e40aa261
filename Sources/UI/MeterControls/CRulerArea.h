#pragma once

// "ui:ruler-area": the view a ruler puts its text labels in. The ruler that names the
// area in its "label-area-path" creates, fills, places and removes the caption records;
// the area lays them out while the window prepares its paint and draws them per sector.
// Keeping the labels in their own view lets a description lay them over neighbouring
// views. Editor thread, except draw (paint workers, reading what prepare laid out).

#include "CArray.h"
#include "CTextCaption.h"
#include "CView.h"

namespace zun {

class CRulerArea : public CView, public CTextCaptionOwner {
public:
  CRulerArea() = default;
  ~CRulerArea() override;
  static CObject* create();

  CError* init() override;
  void draw(CRenderSector& sector) override;
  // Lays out the captions in order; false at the first one without a font (the rest
  // are not laid out in this paint).
  bool prepare() override;

  // --- The caption engine's owner calls ------------------------------------------------
  const CColorRamp* getTableColor(int32_t index) override;
  const CColorRamp* getPaletteColor(const CString& name) override;
  CImageDrawItem* prepareImageLayer(CImageLayerData* layer, const CColorRamp* colour,
                                    double opacity) override;

  // Owned, in the ruler's label order; the ruler edits the list directly.
  CPtrList<CTextCaption> captions;
};

}  // namespace zun
