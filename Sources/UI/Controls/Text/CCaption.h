#pragma once

// "ui:caption": one line of text with inline pictures ("[IMG=set#name:colour]"), in a font,
// a text colour (slot 0) and optionally over an outline and a shadow ("shadow-color",
// slot 1), placed by its alignment; the labels of buttons, group titles and keys. It
// measures itself for the layout ("compact" width or height) and draws through the
// caption text engine.

#include <cstdint>

#include "CTextCaption.h"
#include "CView.h"

namespace zun {

class CFontObject;

class CCaption : public CView, public CTextCaptionOwner {
public:
  CCaption();
  ~CCaption() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  // --- Attributes (in slot order) ------------------------------------------------------
  virtual CError* attrFontName(CAttrValue& value);
  virtual CError* attrTextAlignment(CAttrValue& value);
  virtual CError* attrTextAlignmentV(CAttrValue& value);
  virtual CError* attrTextColor(CAttrValue& value);
  virtual CError* attrTitle(CAttrValue& value);
  CError* updateCompactSize() override;

  // The caption's size in pixels at the current visual scale (fine: the last glyph's
  // advance to 1/1000 pixel).
  void measure(double& width, double& height, bool fine);

  // --- The caption engine's owner calls ------------------------------------------------
  const CColorRamp* getTableColor(int32_t index) override;
  const CColorRamp* getPaletteColor(const CString& name) override;
  CImageDrawItem* prepareImageLayer(CImageLayerData* layer, const CColorRamp* colour,
                                    double opacity) override;

  CTextCaption caption;
  double measuredWidth = 0.0;
  double measuredHeight = 0.0;
  double visualScale = 0.0;

private:
  // Fills the engine's inputs from the view (scale, box, alignment, colours).
  void feedCaption();
};

}  // namespace zun
