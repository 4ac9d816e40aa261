#pragma once

// A font and the image set "is.button" built in memory, for the text fuzz targets and the
// text benchmark: five faces (ascent 10, descent 3, height 13; layers at scale 2, regular
// advance 16, the others 20, 22, 18 and 12) with glyphs 32..126 and 160..255 (164 is the
// replacement glyph), and the pictures "HR", "ListArrow", "DynListArrow" and "Color".
// Text layout reads only the layers' geometry, so the layers carry no pixels.

#include <cstdint>

#include "CClassInfo.h"
#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CLog.h"
#include "CNotifyServer.h"
#include "CTextCaption.h"
#include "CTextWrapperOwner.h"
#include "SystemTypes.h"

namespace zun::fuzztext {

inline CImage* makeImage(int32_t w, int32_t h, int32_t extraW, int32_t extraH, double advance) {
  CImage* image = poolNew<CImage>();
  CImageLayer* layer = poolNew<CImageLayer>();
  layer->setPixels(0, w, h, 0, 0, extraW, extraH, 0, 1, 0, nullptr, 8, 2.0, advance);
  image->layers.add(layer);
  return image;
}

inline CFont* makeFont(double advance) {
  CFont* font = poolNew<CFont>();
  font->ascent = 10;
  font->descent = 3;
  font->height = 13;
  for (int32_t c = 32; c <= 255; ++c)
    if (c <= 126 || c >= 160) font->setImage(c, makeImage(8, 12, 0, 0, advance));
  return font;
}

inline CObject* addChild(CObject* parent, const char* tag, const char* name) {
  CObject* child = nullptr;
  CError::free(parent->addChild(&child, CString(tag), CString(name), false));
  return child;
}

// The process's font object, made once.
inline CFontObject* fontObject() {
  static CFontObject* font = [] {
    CError::free(registerSystemTypes());
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    auto* set = dynamic_cast<CImageSetObject*>(
        addChild(addChild(shared, "core:object", "is"), "imageset", "button"));
    set->imageSet = poolNew<CImageSet>();
    const int32_t sizes[5][4] = {{8, 8, 0, 0}, {40, 4, 0, 0}, {16, 36, 2, 4}, {14, 10, 0, 0},
                                 {20, 20, 0, 0}};
    for (int32_t i = 0; i < 5; ++i)
      set->imageSet->setImage(i, makeImage(sizes[i][0], sizes[i][1], sizes[i][2], sizes[i][3], 0));
    const char* names[] = {"HR", "ListArrow", "DynListArrow", "Color"};
    for (int32_t i = 0; i < 4; ++i)
      set->imageSet->ranges.findOrInsert(CString(names[i]))->value = {i + 1, i + 1};
    auto* object = dynamic_cast<CFontObject*>(
        addChild(addChild(shared, "core:object", "font"), "font", "base"));
    object->faces.setCapacity(0);
    const double advances[CFontObject::kFaceCount] = {20, 22, 18, 16, 12};
    for (double advance : advances) object->faces.add(makeFont(advance));
    return object;
  }();
  return font;
}

// An owner that records nothing.
class CQuietOwner : public CTextWrapperOwner {
public:
  void updateRegions() override {}
  void invalidateRect(double, double, double, double) override {}
  void invalidate() override {}
  double getVisualScale() override { return scale; }
  void requestLayoutUpdate() override {}
  double scale = 1.0;
};

// Colours of one ramp; draw items without layers.
class CQuietCaptionOwner : public CTextCaptionOwner {
public:
  const CColorRamp* getTableColor(int32_t) override { return &ramp; }
  const CColorRamp* getPaletteColor(const CString&) override { return &ramp; }
  CImageDrawItem* prepareImageLayer(CImageLayerData*, const CColorRamp*, double) override {
    return nullptr;
  }
  CColorRamp ramp;
};

// Swallows the log.
class CQuietConsole : public CConsole {
public:
  void clear() override {}
  void writeLine(const char*) override {}
};

}  // namespace zun::fuzztext
