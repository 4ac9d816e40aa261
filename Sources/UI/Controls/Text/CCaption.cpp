#include "CCaption.h"

#include "CClassRegistration.h"
#include "CDynamicPalette.h"
#include "CFontObject.h"
#include "CSectorMap.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"
#include "TextControlCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CCaption";
constexpr const char* kHeader = "Sources/UI/Controls/CCaption";

uint32_t engineAlignment(int32_t a) {
  // The engine: 0 centre, 1 right or bottom, anything else left or top.
  return a == 1 ? 1u : a == 0 ? 0u : 2u;
}

}  // namespace

CCaption::CCaption() {
  caption.textColourIndex = -1;
  caption.hAlign = engineAlignment(-1);
  caption.vAlign = engineAlignment(-1);
}

CCaption::~CCaption() = default;

CObject* CCaption::create() {
  return poolNew<CCaption>();
}

void CCaption::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CCaption, kHeader> r(info);
  r.setter<&CCaption::attrFontName>("font-name");
  r.setter<&CCaption::attrTextAlignment>("text-alignment");
  r.setter<&CCaption::attrTextAlignmentV>("text-alignment-v");
  r.setter<&CCaption::attrTextColor>("text-color");
  r.setter<&CCaption::attrTitle>("title");
}

CError* CCaption::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  caption.owner = this;
  caption.rightMargin = getAttrDouble("right-side-gap");
  return nullptr;
}

CError* CCaption::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = textcontrol::takeFixedSizes(this)) return ZUN_LOCATION(kPath, e, getFullName());
  if (colorTable) colorTable->setSlotName(0, getAttrString("text-color"));
  caption.textColourIndex = 0;
  const CString& shadow = getAttrString("shadow-color");
  if (!shadow.isEmpty() && colorTable) {
    colorTable->setSlotName(1, shadow);
    caption.outlineColourIndex = 1;
  }
  return nullptr;
}

void CCaption::measure(double& width, double& height, bool fine) {
  caption.scale = windowScale();
  caption.measure(width, height, fine);
}

CError* CCaption::updateCompactSize() {
  measure(measuredWidth, measuredHeight, false);
  if (CError* e = textcontrol::setCompactSize(this, measuredWidth, measuredHeight))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CCaption::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  textcontrol::noteScale(this, visualScale);
  return nullptr;
}

void CCaption::feedCaption() {
  caption.scale = windowScale();
  caption.width = measuredWidth;
  caption.height = measuredHeight;
  caption.boxX = lastTotal.x;
  caption.boxY = lastTotal.y;
  caption.boxWidth = lastTotal.width;
  caption.boxHeight = lastTotal.height;
  caption.rightInset = area ? area->var(CViewArea::kInnerBorderRight) : 0.0;
}

bool CCaption::prepare() {
  feedCaption();
  return caption.layout();
}

void CCaption::draw(CRenderSector& sector) {
  if (!sector.currentTarget) return;
  const CRect32& cell = sector.windowRect;
  const CRect32 clip = sector.clipRect;
  caption.draw(*sector.currentTarget, cell.x, cell.y, clip);
}

// --- Attributes -----------------------------------------------------------------------------

CError* CCaption::attrTitle(CAttrValue& value) {
  const CString title = value.getString();
  if (title == caption.text) return nullptr;
  caption.text = title;
  if (CError* e = updateCompactSize()) return ZUN_LOCATION(kPath, e, getFullName());
  invalidate();
  if (CError* e = sendEvent(CString("title-changed"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CCaption::attrFontName(CAttrValue& value) {
  CFontObject* found = nullptr;
  if (CError* e = textcontrol::findFont(this, value.getString(), "CCaption", found))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (found == caption.fontObject) return nullptr;
  caption.fontObject = found;
  if (CError* e = updateCompactSize()) return ZUN_LOCATION(kPath, e, getFullName());
  invalidate();
  return nullptr;
}

CError* CCaption::attrTextAlignment(CAttrValue& value) {
  const uint32_t a = engineAlignment(textcontrol::alignmentOf(value.getString(), "right"));
  if (a != caption.hAlign) {
    caption.hAlign = a;
    invalidate();
  }
  return nullptr;
}

CError* CCaption::attrTextAlignmentV(CAttrValue& value) {
  const uint32_t a = engineAlignment(textcontrol::alignmentOf(value.getString(), "bottom"));
  if (a != caption.vAlign) {
    caption.vAlign = a;
    invalidate();
  }
  return nullptr;
}

CError* CCaption::attrTextColor(CAttrValue& value) {
  if (colorTable) colorTable->setSlotName(0, value.getString());
  invalidate();
  return nullptr;
}

// --- Engine owner ---------------------------------------------------------------------------

const CColorRamp* CCaption::getTableColor(int32_t index) {
  return colorTable ? colorTable->getRamp(index) : nullptr;
}

const CColorRamp* CCaption::getPaletteColor(const CString& name) {
  return textcontrol::paletteColor(this, name);
}

CImageDrawItem* CCaption::prepareImageLayer(CImageLayerData* layer, const CColorRamp* colour,
                                        double opacity) {
  return textcontrol::prepareTextLayer(this, layer, colour, opacity);
}

}  // namespace zun
