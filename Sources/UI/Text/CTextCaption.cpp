#include "CTextCaption.h"

#include <cmath>

#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CLog.h"
#include "private/TextGlyphs.h"

namespace zun {

using text_detail::findGlyph;
using text_detail::layerFactor;
using text_detail::measuredLayer;
using text_detail::roundHalfAway;
using text_detail::snapToPixel;

CFont* CTextCaption::regularFace() const {
  return fontObject ? fontObject->getFace(CFontObject::kRegular) : nullptr;
}

int32_t CTextCaption::findChar(uint32_t c, int32_t from) const {
  if (from < 0) from = 0;
  for (int32_t i = from; i < text.length(); ++i)
    if (text.at(i) == c) return i;
  return -1;
}

void CTextCaption::reportError() const {
  CString line("Errors in caption: ");
  line.append(CString::copyAsNarrow(text));
  CConsole::print(line.narrowData(), true);
}

void CTextCaption::parseNextItem(CFont* font, int32_t& index, CImageLayerData*& layer,
                                 CString& colourName) {
  layer = nullptr;
  colourName = CString::empty();
  const int32_t last = text.length() - 1;
  const uint32_t c = text.at(index);
  if (c != '[') {
    layer = measuredLayer(findGlyph(font, c));
    return;
  }
  if (index + 4 <= last && text.substring(index + 1, 4) == CString("IMG=")) {
    const int32_t p1 = findChar('#', index + 5);
    int32_t p2 = p1 >= 0 ? findChar(':', p1 + 1) : -1;
    // A ":" after the tag's end belongs to the text that follows, not to a colour.
    const int32_t close = p1 >= 0 ? findChar(']', p1 + 1) : -1;
    if (p2 >= 0 && (close < 0 || p2 > close)) p2 = -1;
    const int32_t p3 = p1 < 0 ? -1 : p2 >= 0 ? findChar(']', p2 + 1) : close;
    if (p1 < 0 || p3 < 0) {
      reportError();
      const int32_t end = findChar(']', index + 1);
      index = end >= 0 ? end : last;
      return;
    }
    colourName = p2 >= 0 ? text.substring(p2 + 1, p3 - p2 - 1) : CString("Text");
    const CString path = text.substring(index + 5, p1 - index - 5);
    const int32_t nameEnd = p2 >= 0 ? p2 : p3;
    const CString name = text.substring(p1 + 1, nameEnd - p1 - 1);
    layer = measuredLayer(CImageSetObject::findImage(path, name, true));
    index = p3;
    return;
  }
  reportError();
  const int32_t end = findChar(']', index + 1);
  index = end >= 0 ? end : last;
}

void CTextCaption::measure(double& outWidth, double& outHeight, bool fine) {
  outWidth = outHeight = 0.0;
  CFont* font = regularFace();
  if (!fontObject || text.isEmpty()) return;
  outHeight = font ? font->descent * scale + font->ascent * scale : 0.0;
  const double m = fine ? 1000.0 : 1.0;
  for (int32_t index = 0; index < text.length(); ++index) {
    CImageLayerData* layer = nullptr;
    CString colourName;
    parseNextItem(font, index, layer, colourName);
    if (!layer) continue;
    const double q = layerFactor(*layer, scale);
    if (!colourName.isEmpty()) {
      outWidth += roundHalfAway((layer->width + layer->extraWidth) * q);
      outHeight = std::max(outHeight, (layer->height + layer->extraHeight) * q);
    } else if (index == text.length() - 1) {
      outWidth += roundHalfAway(layer->advance * q * m) / m;
    } else {
      outWidth += std::floor(layer->advance * q);
    }
  }
}

bool CTextCaption::layout() {
  if (!fontObject) return false;
  items.clear();
  if (text.isEmpty()) return true;
  CFont* font = regularFace();
  if (outlineColourIndex >= 0) {
    const CColorRamp* o = owner ? owner->getTableColor(outlineColourIndex) : nullptr;
    static const double kOutline[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (const auto& step : kOutline) addItems(font, o, step[0], step[1]);
    const int32_t n = int32_t(roundHalfAway(scale));
    for (int32_t k = 1; k <= n; ++k) {
      const double d = scale * 0.75 * k / n;
      addItems(font, o, d, d);
    }
  }
  addItems(font, nullptr, 0.0, 0.0);
  return true;
}

void CTextCaption::addItems(CFont* font, const CColorRamp* colour, double dx, double dy) {
  double x0 = boxX;
  if (hAlign == 1)
    x0 += boxWidth - width - rightMargin * scale - rightInset;
  else if (hAlign == 0)
    x0 += std::max(0.0, (boxWidth - width) / 2.0);
  double y0 = boxY;
  if (vAlign == 1)
    y0 += boxHeight - height;
  else if (vAlign == 0)
    y0 += (boxHeight - height) / 2.0;
  if (text.isEmpty()) return;
  const double a = font ? font->ascent * scale : 0.0;
  const double d = font ? font->descent * scale : 0.0;
  const double e = (height - a - d) / 2.0;
  const double baseline = snapToPixel(y0 + dy + a + e);
  double x = x0 + dx;
  for (int32_t index = 0; index < text.length(); ++index) {
    CImageLayerData* layer = nullptr;
    CString colourName;
    parseNextItem(font, index, layer, colourName);
    if (!layer) continue;
    const CColorRamp* itemColour = colour;
    if (!itemColour && owner) {
      if (!colourName.isEmpty() && colourName != CString("Text"))
        itemColour = owner->getPaletteColor(colourName);
      else
        itemColour = owner->getTableColor(textColourIndex);
    }
    const double q = layerFactor(*layer, scale);
    CItem item;
    item.x = int32_t(snapToPixel(x));
    double itemWidth = 0.0;
    if (!colourName.isEmpty()) {
      const double pictureHeight = (layer->height + layer->extraHeight) * q;
      item.y = int32_t(snapToPixel(boxY + boxHeight / 2.0 - pictureHeight / 2.0));
      itemWidth = roundHalfAway((layer->width + layer->extraWidth) * q);
    } else {
      item.y = int32_t(baseline);
      itemWidth = index == text.length() - 1 ? roundHalfAway(layer->advance * q)
                                             : std::floor(layer->advance * q);
    }
    item.drawItem = owner ? owner->prepareImageLayer(layer, itemColour, 1.0) : nullptr;
    items.add(item);
    x += itemWidth;
  }
}

void CTextCaption::draw(CLinearBitmap& target, int32_t sectorX, int32_t sectorY,
                        const CRect32& clip) const {
  for (const CItem& item : items)
    if (item.drawItem) target.drawImageLayer(*item.drawItem, item.x - sectorX, item.y - sectorY, clip);
}

}  // namespace zun
