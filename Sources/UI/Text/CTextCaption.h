#pragma once

// One line of caption text with inline pictures ("[IMG=" set path "#" image name
// [":" colour name] "]"), placed in a box by a horizontal and a vertical alignment,
// optionally over a one-pixel outline and a diagonal shadow. Captions, rulers and ruler
// areas embed one, fill the inputs, then measure, lay out on the main thread and draw
// per render sector on worker threads (draw only reads the items).

#include <cstdint>

#include "CArray.h"
#include "CImageDrawItem.h"
#include "CLinearBitmap.h"
#include "CString.h"

namespace zun {

class CFont;
class CFontObject;
struct CColorRamp;
class CImageLayerData;

// What a caption needs of the view that embeds it.
class CTextCaptionOwner {
public:
  virtual ~CTextCaptionOwner() = default;
  // The colour of a slot of the owner's colour table.
  virtual const CColorRamp* getTableColor(int32_t index) = 0;
  // The palette colour of that name; null when the owner has no palette.
  virtual const CColorRamp* getPaletteColor(const CString& name) = 0;
  // A prepared draw of one layer in a colour at an opacity, at the window scale.
  virtual CImageDrawItem* prepareImageLayer(CImageLayerData* layer, const CColorRamp* colour,
                                            double opacity) = 0;
};

struct CTextCaption {
  struct CItem {
    int32_t x = 0;
    int32_t y = 0;
    CImageDrawItem* drawItem = nullptr;
  };

  // Reads the item at text[index]: layer null when nothing is drawn, colourName empty
  // for glyphs; index is left on the item's last character.
  void parseNextItem(CFont* font, int32_t& index, CImageLayerData*& layer, CString& colourName);
  void measure(double& outWidth, double& outHeight, bool fine);
  // false without a font object.
  bool layout();
  void addItems(CFont* font, const CColorRamp* colour, double dx, double dy);
  // Draws the items into the sector's canvas, whose top-left lies at (sectorX, sectorY)
  // in window pixels.
  void draw(CLinearBitmap& target, int32_t sectorX, int32_t sectorY, const CRect32& clip) const;
  // Index of the first c at or after from; -1 when from is at or past the end or none.
  int32_t findChar(uint32_t c, int32_t from) const;

  int32_t textColourIndex = 0;
  int32_t outlineColourIndex = -1;
  CFontObject* fontObject = nullptr;
  double rightMargin = 0.0;
  CString text;
  uint32_t hAlign = 0;  // 0 centre, 1 right, else left
  uint32_t vAlign = 0;  // 0 centre, 1 bottom, else top
  double width = 0.0, height = 0.0;
  double boxX = 0.0, boxY = 0.0, boxWidth = 0.0, boxHeight = 0.0;
  double rightInset = 0.0;
  double scale = 1.0;
  CArray<CItem> items;
  CTextCaptionOwner* owner = nullptr;

private:
  CFont* regularFace() const;
  void reportError() const;
};

}  // namespace zun
