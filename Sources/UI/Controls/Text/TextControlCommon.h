#pragma once

// What the controls that draw text share (the caption, the edit box, and above them the
// meter controls' ruler): their font lookup, alignment words, the compact size they report
// and the fixed sizes they take over, and the reading of event data.

#include <cstdint>

#include "CObject.h"

namespace zun {

class CFontObject;
struct CImageDrawItem;
class CImageLayerData;
class CView;
struct CColorRamp;

namespace textcontrol {

// The font object at path from view: the error "Attribute 'font-name' is empty" or
// "Font '<path>' not found." (with the class's message keys) when there is none.
CError* findFont(CView* view, const CString& path, const char* className, CFontObject*& out);
// "right"/"bottom" (far) 1, "center" 0, anything else -1.
int32_t alignmentOf(const CString& text, const char* far);
// "compact-width" := width / s and "compact-height" := ceil(height) / s for the axes whose
// size is "compact" (s the view's window scale).
CError* setCompactSize(CView* view, double width, double height);
// A "width" or "height" other than "compact" is the compact size as written.
CError* takeFixedSizes(CView* view);
// Queues a resize of the view's area when the window scale is no longer seen; true then.
bool noteScale(CView* view, double& seenScale);

// What a view answers as the owner of caption records: the palette colour of that name
// (the palette's default when it has none; null without a palette) and a prepared draw of
// one text layer.
const CColorRamp* paletteColor(CView* view, const CString& name);
CImageDrawItem* prepareTextLayer(CView* view, CImageLayerData* layer, const CColorRamp* colour,
                                 double opacity);

bool flag(CAttrMap& data, const char* key);
double number(CAttrMap& data, const char* key);
// A pixel position: rounded to 1/128, then to a whole pixel, halves away from zero.
int32_t snapPixel(double v);

}  // namespace textcontrol
}  // namespace zun
