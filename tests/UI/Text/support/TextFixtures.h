#pragma once

// The text tests' world: a font object whose faces are read from fixture font bytes, the
// image set "is.button" under the shared object, and owners that record what the text
// engine asks of them.
//
// Faces (ascent 10, descent 3, height 13 each; layers at scale 2.0): regular advance 16
// (8 px at scale 1) for every glyph of 32..126 and 160..255, except "w" with 17 (8.5 px);
// bold 20, italic 18, bold-italic 22, superscript 12. Glyph 164 is present, so the
// characters 127..159 and everything above 255 take it.
// "is.button" (layers at scale 2.0, sizes below at scale 1): image 0 4 x 4 (what an
// unknown name finds), "HR" 20 x 2, "ListArrow" 9 x 20 (cell margins included),
// "DynListArrow" 7 x 5, "Color" 10 x 10.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CColor.h"
#include "CFontObject.h"
#include "CImageDrawItem.h"
#include "CObject.h"
#include "CString.h"
#include "CTextCaption.h"
#include "CTextWrapper.h"
#include "CTextWrapperOwner.h"

namespace zun::textfixtures {

// UTF-8 of a framework string.
std::string utf8(const CString& s);
// A string from UTF-8.
CString text(const char* s);

// The shared object with "is.button" and a font object "font.base" with all five faces
// (or only the regular one); destroyed with the world.
class CTextWorld {
public:
  explicit CTextWorld(bool allFaces = true);
  ~CTextWorld();
  CTextWorld(const CTextWorld&) = delete;
  CTextWorld& operator=(const CTextWorld&) = delete;

  CFontObject* font = nullptr;
  CObject* shared = nullptr;
};

// Records the wrapper's calls, in order, as text lines ("regions", "rect x y w h",
// "invalidate", "layout").
class CRecordingOwner : public CTextWrapperOwner {
public:
  void updateRegions() override;
  void invalidateRect(double x, double y, double width, double height) override;
  void invalidate() override;
  double getVisualScale() override { return scale; }
  void requestLayoutUpdate() override;

  double scale = 1.0;
  std::vector<std::string> calls;
};

// Colours by slot and name; every prepared layer gets a pooled item in the given colour.
class CRecordingCaptionOwner : public CTextCaptionOwner {
public:
  CRecordingCaptionOwner();
  ~CRecordingCaptionOwner() override;
  const CColorRamp* getTableColor(int32_t index) override;
  const CColorRamp* getPaletteColor(const CString& name) override;
  CImageDrawItem* prepareImageLayer(CImageLayerData* layer, const CColorRamp* colour,
                                    double opacity) override;

  // Slots 0..3 of the colour table (greys 40, 90, 140, 190) and the palette colour
  // "Action" (grey 250); any other palette name gives slot 0.
  CColorRamp* table[4] = {};
  CColorRamp* action = nullptr;
  bool hasPalette = true;
  double scale = 1.0;  // the window scale layers are prepared for
  std::vector<CImageDrawItem*> prepared;
  std::vector<CImageLayerData*> layers;  // the layer of each prepared item
};

// A wrapper on the world's font, 200 px wide and left-aligned, with a recording owner.
class WrapperFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(wrapper.setFontObject(world.font), nullptr);
    wrapper.setWidth(200);
    wrapper.setTextAlignment(1);
  }

  CTextWorld world;
  CRecordingOwner owner;
  CTextWrapper wrapper{&owner};
};

}  // namespace zun::textfixtures
