#include "CReadOutAlt.h"

#include <algorithm>
#include <cmath>

#include "CClassRegistration.h"
#include "CClipboard.h"
#include "CColor.h"
#include "CFont.h"
#include "CFontObject.h"
#include "CImage.h"
#include "CSectorMap.h"
#include "CUIParam.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"
#include "TextControlCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CReadOutAlt";
constexpr const char* kHeader = "Sources/UI/Controls/CReadOutAlt";

// The advance of a glyph's first layer in window pixels at visual scale s.
double advanceOf(const CImage* glyph, double s) {
  const CImageLayerData* layer = glyph->layers[0];
  return layer->scale != 0.0 ? s * layer->advance / layer->scale : 0.0;
}

}  // namespace

// --- Undo lists -----------------------------------------------------------------------------

void CReadOutAlt::UndoList::clear() {
  for (UndoState* s : states) poolDelete(s);
  states.clear();
  position = -1;
}

void CReadOutAlt::UndoList::copyFrom(const UndoList& other) {
  if (&other == this) return;
  clear();
  for (const UndoState* s : other.states) {
    UndoState* copy = poolNew<UndoState>();
    copy->caret = s->caret;
    copy->text = s->text;
    states.add(copy);
  }
  position = other.position;
}

// --- Construction and registration ------------------------------------------------------------

CReadOutAlt::CReadOutAlt() = default;

CReadOutAlt::~CReadOutAlt() = default;

CObject* CReadOutAlt::create() {
  return poolNew<CReadOutAlt>();
}

void CReadOutAlt::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CReadOutAlt, kHeader> r(info);
  r.setter<&CReadOutAlt::attrElement>("element");
  r.setter<&CReadOutAlt::attrFontName>("font-name");
  r.setter<&CReadOutAlt::attrTextAlignment>("text-alignment");
  r.setter<&CReadOutAlt::attrTextAlignmentV>("text-alignment-v");
  r.setter<&CReadOutAlt::attrTextColor>("text-color");
  r.setter<&CReadOutAlt::attrTitle>("title");
  r.handler<&CReadOutAlt::onCopy>("copy");
  r.handler<&CReadOutAlt::onCursorTimer>("cursor-timer");
  r.handler<&CReadOutAlt::onPaste>("paste");
  r.dataHandler<&CReadOutAlt::onVirtualKeyboardPress>("virtual-keyboard-press");
}

// --- Life -------------------------------------------------------------------------------------

CError* CReadOutAlt::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  element = -1;
  globalSettings.init(this, CString("ui.global-settings"), CString(), nullptr, CString());
  globalSettings.reportMissing = true;
  caretRegion = addRegion();
  selectionRegion = addRegion();
  textRegion = addRegion();

  acceptChars.clear();
  const CString& accept = getAttrString("accept-chars");
  for (int32_t i = 0; i < accept.length(); ++i) {
    const int32_t c = int32_t(accept.at(i));
    if (c < 1 || c > 0xDFFF) continue;
    bool known = false;
    for (int32_t k : acceptChars) known = known || k == c;
    if (!known) acceptChars.add(c);
  }
  isSelectAllOnFocus = getAttrBool("is-select-all-on-focus");
  isVirtualKeyboardAllowed = getAttrBool("is-virtual-keyboard-allowed");
  maxLength = getAttrInt("max-paragraph-length");
  wordBreakChars = getAttrString("word-break-chars");

  const CString bridge = getAttrString("bridge");
  const CString shared = getAttrString("shared-attribute");
  if (!bridge.isEmpty() || !shared.isEmpty()) {
    CAttrMap params;
    params.findOrInsert("bridge")->value.setFromString(bridge);
    params.findOrInsert("group-selector")->value.setFromString(getAttrString("group-selector"));
    params.findOrInsert("shared-attribute")->value.setFromString(shared);
    const CString& sharedName = getAttrString("shared-attribute-name");
    if (!sharedName.isEmpty())
      params.findOrInsert("shared-attribute-value")
          ->value.setFromString(CString("{*/") + shared + " " + sharedName + "}");
    CUIParam* child = nullptr;
    if (CError* e = createChild(&child, getAttrString("ui-param-tag"), CString("ui-param"), true,
                                &params, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (!getAttrString("tab-group").isEmpty()) {
    if (CError* e = registerInTabGroup()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CReadOutAlt::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setElement(getAttrInt("element"))) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = textcontrol::takeFixedSizes(this)) return ZUN_LOCATION(kPath, e, getFullName());
  if (colorTable) colorTable->setSlotName(0, getAttrString("text-color"));
  return nullptr;
}

void CReadOutAlt::detach() {
  leaveTabGroup();
  CView::detach();
}

// --- Parameter binding -------------------------------------------------------------------------

void CReadOutAlt::onUIParamAttach(CUIParam* p) {
  param = p;
}

CError* CReadOutAlt::setElement(int32_t e) {
  if (!param || e == element) return nullptr;
  element = e;
  if (CError* err = updateDisabledState()) return ZUN_LOCATION(kPath, err, getFullName());
  if (CError* err = onUIParamChange(param, 0, 0)) return ZUN_LOCATION(kPath, err, getFullName());
  return nullptr;
}

CError* CReadOutAlt::updateDisabledState() {
  const bool disabled = param && !param->updateActiveState();
  if (CError* e = setDisabled(disabled)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CReadOutAlt::onUIParamActivate(CUIParam* p) {
  if (p != param) return;
  if (CError* e = updateDisabledState()) {
    CError::log(e);
    CError::free(e);
  }
}

void CReadOutAlt::onUIParamDeactivate(CUIParam* p) {
  onUIParamActivate(p);
}

CString CReadOutAlt::paramText() {
  if (!param || element < 0) return CString();
  return param->getValueText(element, -1, -1, 0);
}

CError* CReadOutAlt::onUIParamChange(CUIParam*, int32_t, int32_t) {
  CString t = paramText();
  if (t.isEmpty()) t = getAttrString("default-value");
  if (CError* e = setAttrLiteral(CString("title"), t, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::attrElement(CAttrValue& value) {
  return setElement(value.getInt());
}

// --- Text ----------------------------------------------------------------------------------

CString CReadOutAlt::filterText(const CString& t) const {
  CArray<uint32_t, 32> units;
  for (int32_t i = 0; i < t.length(); ++i) {
    const uint32_t c = t.at(i);
    if (c == 0 || c > 0xDFFF) continue;
    if (!acceptChars.isEmpty()) {
      bool accepted = false;
      for (int32_t k : acceptChars) accepted = accepted || uint32_t(k) == c;
      if (!accepted) continue;
    }
    units.add(c);
  }
  units.add(0u);
  return CString(units.data());
}

CError* CReadOutAlt::setText(const CString& t) {
  CString f = filterText(t);
  if (maxLength >= 1 && f.length() > maxLength) f = f.substring(0, maxLength);
  if (f == text) return nullptr;
  text = f;
  // A shorter text (a parameter refresh while editing) must not leave a position past
  // its end.
  caret = std::min(caret, text.length());
  selectionAnchor = std::min(selectionAnchor, text.length());
  selectionEnd = std::min(selectionEnd, text.length());
  if (CError* e = setAttrLiteral(CString("title"), f, false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = updateCompactSize()) return ZUN_LOCATION(kPath, e, getFullName());
  invalidate();
  return nullptr;
}

CError* CReadOutAlt::attrTitle(CAttrValue& value) {
  return setText(value.getString());
}

CError* CReadOutAlt::commitText() {
  if (!param) return nullptr;
  const CString current = paramText();
  const CString next = text.isEmpty() ? CString(getAttrString("default-value")) : text;
  if (next == current) return nullptr;
  param->beginChange(false, CUIParam::kNoMerge, nullptr, false);
  param->setValueText(element, next, 0);
  param->endChange(false);
  return nullptr;
}

// --- Font and layout ------------------------------------------------------------------------

CFont* CReadOutAlt::face() const {
  return font ? font->getFace(CFontObject::kRegular) : nullptr;
}

CImage* CReadOutAlt::glyphOf(uint32_t c, bool& fallback) const {
  fallback = false;
  CFont* f = face();
  if (!f) return nullptr;
  if (c < uint32_t(f->imageCount())) {
    CImage* g = f->getImage(int32_t(c));
    if (g && !g->layers.isEmpty()) return g;
  }
  if (f->imageCount() >= 64) {
    CImage* g = f->getImage(63);
    if (g && !g->layers.isEmpty()) {
      fallback = true;
      return g;
    }
  }
  return nullptr;
}

double CReadOutAlt::charBoundary(int32_t i) const {
  return i >= 0 && i < charX.count() ? charX[i] : textWidth;
}

void CReadOutAlt::layoutText() {
  CFont* f = face();
  if (!font) {
    charX.clear();
    charX.add(0.0);
    textTop = leftLimit = textX = baselineY = scrollX = textWidth = 0.0;
    setRegionRect(textRegion, 0, 0, 0, 0);
    updateCaretRect(false);
    updateSelectionRect();
    return;
  }
  const double s = windowScale();
  const double ascent = f ? s * f->ascent : 0.0;
  lineHeight = ascent + (f ? s * f->descent : 0.0);
  charX.clear();
  double x = 0.0;
  const int32_t n = text.length();
  for (int32_t i = 0; i < n; ++i) {
    charX.add(x);
    bool fallback = false;
    if (CImage* g = glyphOf(text.at(i), fallback)) {
      const double a = advanceOf(g, s);
      x += i == n - 1 ? CColor::roundHalfAway(a) : std::floor(a);
    }
  }
  charX.add(x);
  textWidth = x;

  double left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
  if (area) {
    left = area->var(CViewArea::kInnerBorderLeft);
    top = area->var(CViewArea::kInnerBorderTop);
    right = area->var(CViewArea::kInnerBorderRight);
    bottom = area->var(CViewArea::kInnerBorderBottom);
    width = area->var(CViewArea::kWidth);
    height = area->var(CViewArea::kHeight);
  }
  const double room = width - left - right;
  const double roomV = height - top - bottom;
  int32_t align = textAlignment;
  if (textWidth > room) {
    align = 1;
    leftLimit = left;
  } else {
    leftLimit = 0.0;
  }
  if (align == 1)
    textX = left + room - textWidth - 2.0 * s;
  else if (align == 0)
    textX = left + (room - textWidth) * 0.5;
  else
    textX = left;
  if (textAlignmentV == 1)
    textTop = top + roomV - lineHeight;
  else if (textAlignmentV == 0)
    textTop = top + (roomV - lineHeight) * 0.5;
  else
    textTop = top;
  baselineY = textTop + ascent;
  setRegionRect(textRegion, left, top, room, roomV);
  updateCaretRect(false);
  updateSelectionRect();
}

CError* CReadOutAlt::updateCompactSize() {
  layoutText();
  if (CError* e = textcontrol::setCompactSize(this, textWidth, lineHeight)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  textcontrol::noteScale(this, visualScale);
  layoutText();
  const int32_t c = caret, a = selectionAnchor, b = selectionEnd;
  placeCaret(-1, -1, -1);
  updateCaretRect(false);
  updateSelectionRect();
  placeCaret(c, a, b);
  updateCaretRect(false);
  updateSelectionRect();
  if (isKeyboardRequested) {
    if (CError* e = openKeyboard()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

// --- Attributes ---------------------------------------------------------------------------

CError* CReadOutAlt::attrFontName(CAttrValue& value) {
  CFontObject* found = nullptr;
  if (CError* e = textcontrol::findFont(this, value.getString(), "CReadOutAlt", found))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (found == font) return nullptr;
  font = found;
  if (CError* e = updateCompactSize()) return ZUN_LOCATION(kPath, e, getFullName());
  invalidate();
  return nullptr;
}

CError* CReadOutAlt::attrTextAlignment(CAttrValue& value) {
  const int32_t a = textcontrol::alignmentOf(value.getString(), "right");
  if (a != textAlignment) {
    textAlignment = a;
    layoutText();
    invalidate();
  }
  return nullptr;
}

CError* CReadOutAlt::attrTextAlignmentV(CAttrValue& value) {
  const int32_t a = textcontrol::alignmentOf(value.getString(), "bottom");
  if (a != textAlignmentV) {
    textAlignmentV = a;
    layoutText();
    invalidate();
  }
  return nullptr;
}

CError* CReadOutAlt::attrTextColor(CAttrValue& value) {
  if (colorTable) colorTable->setSlotName(0, value.getString());
  invalidate();
  return nullptr;
}

// --- Clipboard events -----------------------------------------------------------------------

CError* CReadOutAlt::onCopy() {
  CClipboard::setText(text);
  return nullptr;
}

CError* CReadOutAlt::onPaste() {
  CString pasted;
  CClipboard::getText(pasted);
  if (CError* e = setText(pasted)) return ZUN_LOCATION(kPath, e, getFullName());
  placeCaret(-1, -1, -1);
  updateCaretRect(false);
  updateSelectionRect();
  if (CError* e = commitText()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Painting -------------------------------------------------------------------------------

bool CReadOutAlt::prepare() {
  if (colorTable) colorTable->selectState(hasKeyFocus || isHovered ? CString("Hover") : CString());
  glyphs.clear();
  CFont* f = face();
  if (!f) return true;
  CColorRamp* c = colorTable ? colorTable->getRamp(0) : nullptr;
  const double s = windowScale();
  const double ax = lastTotal.x, ay = lastTotal.y;
  CImage* dot = f->imageCount() > 46 ? f->getImage(46) : nullptr;
  if (dot && dot->layers.isEmpty()) dot = nullptr;
  const bool ellipsis = !hasKeyFocus && leftLimit != 0.0 && dot;
  const double w = dot ? std::floor(advanceOf(dot, s)) : 0.0;
  const double cutOff = ellipsis ? leftLimit + 3.0 * w : leftLimit;
  const int32_t y = textcontrol::snapPixel(ay + baselineY);
  bool haveFirst = false;
  double firstX = 0.0;
  for (int32_t i = 0; i < text.length(); ++i) {
    const double x = textX + scrollX + charBoundary(i);
    if (!hasKeyFocus && x < cutOff) continue;
    bool fallback = false;
    CImage* g = glyphOf(text.at(i), fallback);
    if (!g) continue;
    GlyphItem* item = glyphs.add();
    item->x = textcontrol::snapPixel(ax + x);
    item->y = y;
    item->item = nullptr;
    prepareImageLayer(item->item, g->layers[0], c, true, 0, fallback ? 0.5 : 1.0);
    if (!haveFirst && text.at(i) != 32) {
      haveFirst = true;
      firstX = x;
    }
  }
  if (ellipsis) {
    for (int32_t k = 1; k <= 3; ++k) {
      GlyphItem* item = glyphs.add();
      item->x = textcontrol::snapPixel(ax + firstX - k * w);
      item->y = y;
      item->item = nullptr;
      prepareImageLayer(item->item, dot->layers[0], c, true, 0, 1.0);
    }
  }
  return true;
}

void CReadOutAlt::draw(CRenderSector& sector) {
  if (!sector.currentTarget) return;
  CRect32 clip;
  if (indexClip(sector, textRegion, clip)) {
    const CRect32& cell = sector.windowRect;
    for (const GlyphItem& g : glyphs)
      if (g.item) sector.currentTarget->drawImageLayer(*g.item, g.x - cell.x, g.y - cell.y, clip);
  }
  if (!hasKeyFocus) return;
  if (hasSelection())
    highlightRegion(sector, selectionRegion);
  else if (caret >= 0 && isCaretShown)
    highlightRegion(sector, caretRegion);
}

}  // namespace zun
