#pragma once

// "ui:color-picker": edits the selected colour of the palette's colour list. Selecting a
// colour loads its tone, brightness, contrast, opacity and enabled state into the
// editors (only those the colour allows are shown); edits only set pending flags, which
// the update timer's tick writes to the colour, each kind at most once per tick. The tone
// is typed as six hexadecimal digits or picked in a saturation/value square ("grad") and
// a hue strip ("spec").

#include <cstdint>

#include "CTarget.h"
#include "CView.h"

namespace zun {

class CButton;
class CColorFill;
class CDynamicColor;
class CPicture;
class CReadOut;
class CTextView;
class CUIParam;
class CUpdateTimer;
class CValueList;

class CColorPicker : public CView {
public:
  CColorPicker() = default;
  ~CColorPicker() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  // A release the window hands to another view ends the drag in the square or the strip.
  CError* endGesture(bool right) override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* onBrightnessUpdate();
  virtual CError* onColorReadoutChanged();
  virtual CError* onColorIndexUpdate();
  virtual CError* onContrastUpdate();
  virtual CError* onEnabledUpdate();
  virtual CError* onOpacityUpdate();
  virtual CError* onPaletteUpdatedFromParam();
  virtual CError* onUpdateTimer();

  CError* updateFromPalette();
  CError* updateHexReadout();
  void syncSelectorsFromReadout();
  // Points in window pixels relative to the square or the strip.
  void setGradPosition(double x, double y);
  void setSpecPosition(double x, double y);
  // A press in the square or the strip (true: taken).
  bool pressGrad(double x, double y);
  bool pressSpec(double x, double y);
  // The tone of the square's point and the strip's hue as 0xRRGGBB.
  int32_t markerColor() const;

  CTarget<CUIParam*> brightnessParam;
  CTarget<CColorFill*> colorFill;
  CTarget<CValueList*> colorList;
  CTarget<CTextView*> colorListObject;
  CTarget<CReadOut*> colorReadout;
  CTarget<CUIParam*> contrastParam;
  CTarget<CView*> editGroupBrightness;
  CTarget<CView*> editGroupContrast;
  CTarget<CView*> editGroupEnabled;
  CTarget<CView*> editGroupOpacity;
  CTarget<CView*> editGroupTone;
  CTarget<CButton*> enabledCheckbox;
  CTarget<CPicture*> grad;
  CTarget<CPicture*> gradSelector;
  double gradX = 0.0;
  double gradY = 0.0;
  bool isUpdatingTone = false;
  bool isDraggingGrad = false;
  bool isDraggingSpec = false;
  CTarget<CUIParam*> opacityParam;
  bool pendingBrightness = false;
  bool pendingContrast = false;
  bool pendingEnabled = false;
  bool pendingOpacity = false;
  bool pendingTone = false;
  CTarget<CPicture*> spec;
  double hueColor[3] = {0.0, 0.0, 0.0};
  double hue = 0.0;
  CTarget<CPicture*> specSelector;
  CTarget<CDynamicColor*> selectedColor;
  CTarget<CUpdateTimer*> updateTimer;

private:
  CDynamicColor* colorOrLog();
  CError* applyPending();
};

}  // namespace zun
