#include "TextControlCommon.h"

#include <cmath>

#include "CColor.h"
#include "CColorLookup.h"
#include "CFontObject.h"
#include "CView.h"
#include "CViewArea.h"
#include "CViewColorTable.h"

namespace zun::textcontrol {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/TextControlCommon";

}  // namespace

CError* findFont(CView* view, const CString& path, const char* className, CFontObject*& out) {
  const CString key = CString("@zunstr_") + className + "_attrFontName_";
  if (path.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, view->getFullName(),
                        key + "FontNameEmpty Attribute 'font-name' is empty");
  out = dynamic_cast<CFontObject*>(view->findObject(path));
  if (!out)
    return CError::make(nullptr, CString(kPath), __LINE__, view->getFullName(), key + "NoFont Font '%1' not found.",
                        path);
  return nullptr;
}

int32_t alignmentOf(const CString& text, const char* far) {
  if (text == CString(far)) return 1;
  if (text == CString("center")) return 0;
  return -1;
}

const CColorRamp* paletteColor(CView* view, const CString& name) {
  CViewColorTable* table = view->colorTable;
  if (!table) return nullptr;
  table->update();
  CColorLookup* palette = table->palette;
  if (!palette) return nullptr;
  CColorRamp* ramp = palette->getColor(name, 0.0);
  return ramp ? ramp : palette->defaultColor();
}

CImageDrawItem* prepareTextLayer(CView* view, CImageLayerData* layer, const CColorRamp* colour,
                                 double opacity) {
  CImageDrawItem* item = nullptr;
  view->prepareImageLayer(item, layer, const_cast<CColorRamp*>(colour), true, 0, opacity);
  return item;
}

CError* setCompactSize(CView* view, double width, double height) {
  const double s = view->windowScale();
  if (view->getAttrString("width") == CString("compact")) {
    if (CError* e = view->setAttrDouble(CString("compact-width"), width / s, true))
      return ZUN_LOCATION(kPath, e, view->getFullName());
  }
  if (view->getAttrString("height") == CString("compact")) {
    if (CError* e = view->setAttrDouble(CString("compact-height"), std::ceil(height) / s, true))
      return ZUN_LOCATION(kPath, e, view->getFullName());
  }
  return nullptr;
}

CError* takeFixedSizes(CView* view) {
  for (const char* axis : {"width", "height"}) {
    const CString size = view->getAttrString(CString(axis));
    if (size == CString("compact")) continue;
    if (CError* e = view->setAttr(CString("compact-") + axis, size, true)) return ZUN_LOCATION(kPath, e, view->getFullName());
  }
  return nullptr;
}

bool noteScale(CView* view, double& seenScale) {
  const double s = view->windowScale();
  if (s == seenScale) return false;
  seenScale = s;
  CViewArea* area = view->getArea();
  if (area && area->store) area->queueResize();
  return true;
}

bool flag(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n && n->value.getBool();
}

double number(CAttrMap& data, const char* key) {
  auto* n = data.find(CString(key));
  return n ? n->value.getDouble() : 0.0;
}

int32_t snapPixel(double v) {
  return int32_t(CColor::roundHalfAway(CColor::roundHalfAway(v * 128.0) / 128.0));
}

}  // namespace zun::textcontrol
