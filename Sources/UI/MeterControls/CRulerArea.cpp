#include "CRulerArea.h"

#include "CSectorMap.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"
#include "TextControlCommon.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/Controls/CRulerArea";
}  // namespace

CRulerArea::~CRulerArea() = default;  // the list frees the captions, last first

CObject* CRulerArea::create() {
  return poolNew<CRulerArea>();
}

CError* CRulerArea::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (colorTable) colorTable->setSlotName(0, getAttrString("text-color"));
  return nullptr;
}

bool CRulerArea::prepare() {
  for (CTextCaption* caption : captions)
    if (caption && !caption->layout()) return false;
  return true;
}

void CRulerArea::draw(CRenderSector& sector) {
  if (!sector.currentTarget) return;
  for (const CTextCaption* caption : captions)
    if (caption)
      caption->draw(*sector.currentTarget, sector.windowRect.x, sector.windowRect.y,
                    sector.clipRect);
}

const CColorRamp* CRulerArea::getTableColor(int32_t index) {
  return colorTable ? colorTable->getRamp(index) : nullptr;
}

const CColorRamp* CRulerArea::getPaletteColor(const CString& name) {
  return textcontrol::paletteColor(this, name);
}

CImageDrawItem* CRulerArea::prepareImageLayer(CImageLayerData* layer, const CColorRamp* colour,
                                              double opacity) {
  return textcontrol::prepareTextLayer(this, layer, colour, opacity);
}

}  // namespace zun
