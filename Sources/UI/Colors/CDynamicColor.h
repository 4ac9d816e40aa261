#pragma once

// "ui:dynamic-color": one named colour of the editor's colour scheme, below the dynamic
// palette (directly or inside another dynamic colour). Its attributes (tones, brightness,
// contrast, opacity, hover brightness) are computed into a CDynamicColorData that the
// palette owns; an alias ("is-copy-parent-color") answers with the colours of the dynamic
// colour that contains it. Editor thread only.

#include <cstdint>

#include "CObject.h"

namespace zun {

struct CColorRamp;
class CDynamicColorData;
class CDynamicPalette;

class CDynamicColor : public CObject {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;

  // --- Handlers (in slot order) --------------------------------------------------------
  virtual CError* attrColorParam();
  virtual CError* attrHoverBrightness();

  // Reads the current attributes and lets the record compute; tells the palette when
  // something changed.
  CError* recompute();
  // Ramp of gradient position t (0..1), through the alias chain; null without a record.
  CColorRamp* getGradientColor(double t);
  // The hover ramp when the record has one, else as getGradientColor.
  CColorRamp* getGradientColorAlt(double t);

  // Whether the colour-scheme editor may change any of brightness, contrast, opacity, tone
  // (the letters the palette parameter stores).
  bool hasStoredFeatures() const {
    return isBrightnessEditable || isContrastEditable || isOpacityEditable || isToneEditable;
  }

  CDynamicColorData* colorData = nullptr;
  CString colorName;
  CString hoverName;
  CString copyDefaultFrom;
  double editableBrightnessMin = -25.0;
  double editableBrightnessMax = 25.0;
  CDynamicPalette* palette = nullptr;
  bool isReady = false;
  bool isCopyParentColor = false;
  bool isBrightnessEditable = false;
  bool isContrastEditable = false;
  bool isEnabledEditable = false;
  bool isOpacityEditable = false;
  bool isToneEditable = false;
  bool isEnabled = false;
  bool isInPaletteParam = false;
  double defaultBrightness = 0.0;
  double defaultContrast = 0.0;
  double defaultOpacity = 0.0;
  int32_t defaultTone = -1;
  int32_t defaultTone2 = -1;
  int32_t defaultTone3 = -1;

private:
  // The colour whose record answers: this one, or the end of the alias chain.
  CDynamicColor* source();
};

}  // namespace zun
