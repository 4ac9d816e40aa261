#pragma once

// Contact sheets: every image of an image set, or every glyph of a font with sample lines,
// drawn at a window scale the way the editor draws them (each layer's compiled copy for
// that scale, tinted by the ramp of its colour slot) into a view of the AppKit stand-in,
// which writes PNG files. Runs of many frames show an even sample of their frames.

#include <cstdint>
#include <string>
#include <vector>

#include "AppKit.h"
#include "CFont.h"
#include "CImageSet.h"

namespace zun::artwork {

// Frames a sheet shows of a longer run.
constexpr int32_t kRunSample = 12;

// The images a sheet of set shows, in order.
std::vector<int32_t> sheetImages(const CImageSet& set);

// The sheet of set (a font when font is true) at a window scale of 1 or 2. The caller
// releases the view (objc_release); null when the canvas cannot be made.
NSView* drawContactSheet(CImageSet& set, bool font, double scale);

// Draws the sheet and writes it as a PNG; "" on success, else the reason.
std::string writeContactSheet(CImageSet& set, bool font, double scale, const std::string& path);

}  // namespace zun::artwork
