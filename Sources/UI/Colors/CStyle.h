#pragma once

// "ui:style" (at "ui.style"): turns the look switches "ui-shadows", "ui-spotlight" and
// "ui-textures" and the feature colours FlatPanels, LargerPanelBorder and MeterInnerBorder
// of the palette into fourteen shared look values, set on itself for the views to take by
// reference. Every change of a switch and every palette update recomputes all of them and
// then redraws the root view of every window of the editor. Editor thread only.

#include "CObject.h"
#include "CTarget.h"

namespace zun {

class CDynamicColor;
class CDynamicPalette;
class CWindowSharedData;

class CStyle : public CObject {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;

  // --- Handlers (in slot order) --------------------------------------------------------
  virtual CError* attrUiFlatPanels();
  virtual CError* attrUiShadows();
  virtual CError* attrUiSpotlight();
  virtual CError* attrUiTextures();
  virtual CError* onPaletteUpdated();

  CError* updateStyle();

  CTarget<CDynamicColor*> flatPanelsColor;
  CTarget<CDynamicColor*> largerPanelBorderColor;
  CTarget<CDynamicColor*> meterInnerBorderColor;
  CTarget<CDynamicPalette*> palette;
  CTarget<CWindowSharedData*> windowSharedData;
};

}  // namespace zun
