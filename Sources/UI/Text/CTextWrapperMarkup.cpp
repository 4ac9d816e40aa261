// One paragraph's text into lines: the bracket markup (bold, italic, two extra colours,
// superscript, line breaks, inline pictures), password masking, the active prefix, glyph
// widths at the window scale, word wrap at spaces and the alignment of each line.

#include <algorithm>
#include <cmath>

#include "CImageSetObject.h"
#include "CListTexts.h"
#include "CTextWrapper.h"
#include "private/TextGlyphs.h"

namespace zun {

using text_detail::findGlyph;
using text_detail::layerFactor;
using text_detail::measuredLayer;
using text_detail::roundHalfAway;

namespace {

struct CStyleSwitches {
  bool bold = false;
  bool italic = false;
  bool colour1 = false;
  bool colour2 = false;
  bool superscript = false;
};

enum class ETag { kNone, kSwitch, kBreak, kPicture };

// A picture tag's image and colour name.
struct CPicture {
  CImage* image = nullptr;
  CString colourName;
  bool isRule = false;
};

// "IMG=" + set path + "#" + image name + optional ":" + colour name; empty pieces dropped.
bool findPicture(const CString& tag, CPicture& out) {
  CStringList parts;
  tag.substring(4, -1).split(parts, ':', true, true);
  if (parts.isEmpty()) return false;
  CStringList reference;
  parts.at(0).split(reference, '#', true, true);
  if (reference.isEmpty()) return false;
  const CString& setPath = reference.at(0);
  const CString imageName = reference.count() > 1 ? reference.at(1) : CString::empty();
  out.image = CImageSetObject::findImage(setPath, imageName, true);
  if (!out.image) return false;
  out.colourName = parts.count() > 1 ? parts.at(1) : CString::empty();
  out.isRule = setPath == CString("is.button") && imageName == CString("HR");
  return true;
}

// Applies a recognised switch tag; false for any other tag.
bool applySwitch(const CString& tag, CStyleSwitches& s) {
  static const struct {
    const char* name;
    bool CStyleSwitches::*flag;
    bool on;
  } kSwitches[] = {
      {"B", &CStyleSwitches::bold, true},          {"/B", &CStyleSwitches::bold, false},
      {"I", &CStyleSwitches::italic, true},        {"/I", &CStyleSwitches::italic, false},
      {"C1", &CStyleSwitches::colour1, true},      {"/C1", &CStyleSwitches::colour1, false},
      {"C2", &CStyleSwitches::colour2, true},      {"/C2", &CStyleSwitches::colour2, false},
      {"SUP", &CStyleSwitches::superscript, true}, {"/SUP", &CStyleSwitches::superscript, false},
  };
  for (const auto& entry : kSwitches) {
    if (tag == CString(entry.name)) {
      s.*entry.flag = entry.on;
      return true;
    }
  }
  return false;
}

}  // namespace

void CTextWrapper::layoutParagraph(int32_t i) {
  if (i < 0 || i >= paragraphs.count()) return;
  CParagraph& p = *paragraphs[i];
  p.lines.setCapacity(0);
  p.colourNames.clear();
  positionsDirty = true;

  const double s = scale();
  const double W = width - leftInset - rightInset;
  if (isTextWrapped && W < 1.0) return;

  CString T = p.text;
  if (isPassword) {
    CString masked;
    char* units = static_cast<char*>(masked.resize(T.length(), false));
    for (int32_t k = 0; k < T.length(); ++k) units[k] = '*';
    T = masked;
  }
  if (i == activeParagraph) T = activePrefix + T;

  auto alignedX = [&](double lineWidth) {
    switch (textAlignment) {
      case 1:
      case 3:
        return leftInset;
      case 2:
        return width - lineWidth - 2.0 * s - rightInset;
      default:
        return (width - lineWidth) / 2.0;
    }
  };

  const int32_t n = T.length();
  if (n == 0) {
    CLine* line = poolNew<CLine>();
    line->contentHeight = ascent + descent;
    line->paragraph = uint32_t(i);
    line->x = alignedX(0.0);
    p.lines.add(line);
    return;
  }

  const double r = roundHalfAway(lineHeightModifier * 0.5 * s);
  const double glyphShift = r + std::ceil(ascent + descent) - std::ceil(descent);

  // The walk's state, and what it was at the last space, where a wrap goes back to.
  struct CWalk {
    double h = 0.0;
    double b = 0.0;
    bool rule = false;
    double pen = 0.0;
    int32_t spaces = 0;
    bool previousMadeItem = false;
    CStyleSwitches style;
  } walk;
  struct CSpaceMark {
    int32_t position = -1;
    double h = 0.0, b = 0.0, breakWidth = 0.0;
    CStyleSwitches style;
  } lastSpace;
  walk.h = T == CListTexts::ruleLine() ? 0.0 : ascent + descent;
  CArray<CGlyphItem, 4> buffer;
  int32_t lineStart = 0;

  // The first "]" at or after a position. The walk moves forward (a wrap steps back only
  // within its line), so one search serves every "[" up to the "]" it found, and a text
  // of many "[" without "]" is not searched again for each of them.
  const CString closeBracket("]");
  int32_t searchedFrom = n + 1, foundClose = -1, noCloseFrom = n + 1;
  auto closeAfter = [&](int32_t from) {
    if (from >= noCloseFrom) return -1;
    if (from >= searchedFrom && foundClose >= from) return foundClose;
    searchedFrom = from;
    foundClose = T.find(closeBracket, from);
    if (foundClose < 0) noCloseFrom = std::min(noCloseFrom, from);
    return foundClose;
  };

  auto endLine = [&](double lineWidth, bool wrapped, int32_t next) {
    CLine* line = poolNew<CLine>();
    for (const CGlyphItem& item : buffer) line->items.add(item);
    line->contentHeight = walk.h;
    line->startIndex = uint32_t(lineStart);
    line->paragraph = uint32_t(i);
    line->baselineShift = walk.b;
    line->width = lineWidth;
    line->x = walk.rule ? 0.0 : alignedX(lineWidth);
    if (!walk.rule && textAlignment == 3 && wrapped && walk.spaces > 0)
      line->justifyExtra = (W - lineWidth) / walk.spaces;
    p.lines.add(line);
    buffer.clear();
    walk.h = ascent + descent;
    walk.b = 0.0;
    walk.rule = false;
    walk.spaces = 0;
    walk.pen = 0.0;
    walk.previousMadeItem = false;
    lastSpace.position = -1;
    lineStart = next;
  };

  for (int32_t k = 0; k <= n;) {
    const uint32_t c = k < n ? T.at(k) : kLineBreak;
    if (c == ' ') {
      ++walk.spaces;
      lastSpace.position = k;
      lastSpace.h = walk.h;
      lastSpace.b = walk.b;
      lastSpace.breakWidth = walk.pen + (walk.previousMadeItem ? 1.0 : 0.0);
      lastSpace.style = walk.style;
    }

    // Markup first: a "[" opens a tag only when a "]" follows.
    ETag tag = ETag::kNone;
    int32_t next = k + 1;
    CPicture picture;
    if (c == '[') {
      const int32_t close = closeAfter(k + 1);
      if (close >= 0) {
        const CString name = T.substring(k + 1, close - k - 1);
        if (applySwitch(name, walk.style))
          tag = ETag::kSwitch;
        else if (name == CString("BR"))
          tag = ETag::kBreak;
        else if (name.matchMask("IMG=*") && findPicture(name, picture))
          tag = ETag::kPicture;
        if (tag != ETag::kNone) next = close + 1;
      }
    }
    if (tag == ETag::kSwitch) {
      walk.previousMadeItem = false;
      k = next;
      continue;
    }
    const bool lineBreak = tag == ETag::kBreak || (tag == ETag::kNone && c == kLineBreak);

    // The item this position makes, if any.
    bool madeItem = false;
    CGlyphItem item;
    if (tag == ETag::kPicture) {
      CImageLayerData* layer = measuredLayer(picture.image);
      const double q = layer ? layerFactor(*layer, s) : 0.0;
      const double height = layer ? (layer->height + layer->extraHeight) * q : 0.0;
      if (height > walk.h) {
        walk.b = height / 2.0 + fontHeight / 2.0 - ascent;
        walk.h = height;
      }
      if (picture.isRule) {
        walk.b = 0.0;
        walk.rule = true;
      }
      item.image = picture.image;
      item.isGlyph = false;
      if (!picture.colourName.isEmpty()) {
        int32_t index = p.colourNames.indexOf(picture.colourName);
        if (index < 0) {
          p.colourNames.add(picture.colourName);
          index = p.colourNames.count() - 1;
        }
        item.colourNameIndex = index;
        item.useTextColour = false;
      }
      item.width = layer && !walk.rule ? std::trunc((layer->width + layer->extraWidth) * q) : 0.0;
      item.shiftY = walk.rule ? r : r + (ascent + descent) / 2.0 - height / 2.0;
      madeItem = true;
    } else if (!lineBreak && c >= 32) {
      const int32_t face = walk.style.superscript                    ? 4
                           : walk.style.bold && walk.style.italic ? 1
                           : walk.style.bold                         ? 0
                           : walk.style.italic                       ? 2
                                                                     : 3;
      if (CImage* glyph = findGlyph(faces[face], c)) {
        item.image = glyph;
        item.isGlyph = true;
        if (CImageLayerData* layer = measuredLayer(glyph)) {
          const double A = layer->advance * layerFactor(*layer, s);
          const bool lastBeforeBreak = k + 1 >= n || T.at(k + 1) == kLineBreak;
          item.width = lastBeforeBreak ? roundHalfAway(A) : std::floor(A);
        }
        item.shiftY = glyphShift + (walk.style.superscript ? -fontHeight / 2.0 : 0.0);
        madeItem = true;
      }
    }

    if (madeItem) {
      const double right = walk.pen + item.width;
      walk.pen = right;
      if (isTextWrapped && right > W) {
        int32_t keep = -1;
        if (c == ' ' && !buffer.isEmpty()) {
          keep = buffer.count();
        } else {
          for (int32_t b = buffer.count() - 1; b >= 1; --b)
            if (buffer[b].isSpace) {
              keep = b;
              break;
            }
        }
        if (keep >= 0) {
          const int32_t breakAt = c == ' ' && keep == buffer.count()
                                      ? k
                                      : int32_t(buffer[keep].textIndex);
          buffer.setCount(keep);
          walk.spaces -= 1;
          double breakWidth = lastSpace.breakWidth;
          if (lastSpace.position == breakAt) {
            walk.h = lastSpace.h;
            walk.b = lastSpace.b;
            walk.style = lastSpace.style;
          } else {
            // A space that drew nothing came later: break after the kept items.
            breakWidth = 1.0;
            for (const CGlyphItem& kept : buffer) breakWidth += kept.width;
          }
          endLine(breakWidth, true, breakAt + 1);
          k = breakAt + 1;
          continue;
        }
        if (isLongWordSplit && !buffer.isEmpty()) {
          // A word longer than the line (a file's path) goes on on the next line from
          // this item, rather than running past the edge.
          endLine(right - item.width, true, k);
          continue;
        }
      }
      item.colourIndex = walk.style.colour2 ? 2 : walk.style.colour1 ? 1 : 0;
      item.isRule = walk.rule;
      item.isSpace = c == ' ' && tag == ETag::kNone;
      item.textIndex = uint32_t(k);
      buffer.add(item);
    }
    walk.previousMadeItem = madeItem;
    if (lineBreak) {
      endLine(walk.pen, false, next);
      if (k >= n) break;
    }
    k = next;
  }
}

}  // namespace zun
