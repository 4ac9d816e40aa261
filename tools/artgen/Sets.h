#pragma once

// The editor's image sets, one function each. Sizes are in pixels at window scale 2; layers
// are 2-byte (shade, alpha) in the colour slots resources/Gfx/README.md lists, 4-byte only
// for the colour picker's square and strip and the logo.

#include "Raster.h"

namespace artgen {

// A rounded panel: body shade, a border, a light line inside the top edge, and for a
// sunken panel a shadow inside the top edge instead.
struct PanelStyle {
  double radius = 6;
  double body = 200;
  double border = 60;
  double borderWidth = 2;
  double highlight = 0.25;
  bool sunken = false;
  double inset = 0;
};
void drawPanel(cairo_t* cr, double w, double h, const PanelStyle& s);

// Nine-piece panels (Frames.cpp).
void framePanel(SetBuilder& b, int32_t left, int32_t top, int32_t right, int32_t bottom,
                const PanelStyle& s);
void buildShadow(SetBuilder& b);
void buildShadowHard(SetBuilder& b);
void buildShadowKnob(SetBuilder& b);

// Controls.cpp
void buildButton(SetBuilder& b);
void buildButtonAB(SetBuilder& b);
void buildCheckbox(SetBuilder& b);
void buildCSurface(SetBuilder& b);
void buildScroller(SetBuilder& b);
void buildKnobLabels(SetBuilder& b);

// Knobs.cpp
void buildKnob3(SetBuilder& b);
void buildKnob4(SetBuilder& b);

// Pictures.cpp: the logo's wordmark uses the bold face at fontFile.
void buildColorPicker(SetBuilder& b);
void buildTexture(SetBuilder& b);
bool buildLogo(SetBuilder& b, const std::string& fontFile, std::string& error);

}  // namespace artgen
