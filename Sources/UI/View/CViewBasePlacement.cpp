#include "CViewBasePlacement.h"

#include <cmath>
#include <cstdio>

#include "CClassRegistration.h"
#include "CLog.h"
#include "CStringList.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CViewBasePlacement";
constexpr const char* kHeader = "Sources/UI/CViewBasePlacement";

CError* placementLocated(CError* e, int line, const CString& context) {
  return CError::make(e, CString(kPath), line, context, CString::empty());
}

CError* placementFail(int line, const char* message, const CString& arg) {
  return CError::make(nullptr, CString(kPath), line, CString::empty(), CString(message), arg);
}

bool equals(const CString& s, const char* text) {
  return CString::compare(s, CString(text)) == 0;
}

// The text as a number; ok tells whether it was one.
double parseNumber(const CString& text, bool& ok) {
  ok = false;
  return text.isWide() ? CString::parseDouble(text.wideData(), &ok)
                       : CString::parseDouble(text.narrowData(), &ok);
}

// A typed value as a number: texts are parsed (fallback when they are no number); ints,
// doubles and bools convert.
double placementNumberOf(CAttrValue& value, double fallback) {
  if (value.kind() == CAttrValue::kString || value.kind() == CAttrValue::kEmpty) {
    bool ok = false;
    const double v = parseNumber(value.getString(), ok);
    return ok ? v : fallback;
  }
  return value.getDouble();
}

bool isPercentage(const CString& text) {
  return text.matchMask("*%");
}

// -1, 0, 1 for the three keywords, or 2 for none of them.
int32_t alignmentOf(const CString& text, const char* start, const char* end) {
  if (equals(text, start)) return -1;
  if (equals(text, "center")) return 0;
  if (equals(text, end)) return 1;
  return 2;
}

// The log line of a view: the text, then " // " and the view's full name when it has one.
void logForView(const char* format, const CString& text, const CString& fullName) {
  const CString narrowText = CString::copyAsNarrow(text);
  const CString narrowName = CString::copyAsNarrow(fullName);
  char line[CConsole::kLineBytes];
  int n = std::snprintf(line, sizeof line, format, narrowText.narrowData());
  if (n >= 0 && size_t(n) < sizeof line && !narrowName.isEmpty())
    std::snprintf(line + n, sizeof line - size_t(n), " // %s", narrowName.narrowData());
  CConsole::print(line, true);
}

struct CPlacementKeyword {
  const char* text;
  uint32_t kind;
};
constexpr CPlacementKeyword kPlacements[] = {
    {"inline", CViewArea::kInline},         {"full", CViewArea::kFull},
    {"top", CViewArea::kTop},               {"bottom", CViewArea::kBottom},
    {"left", CViewArea::kLeft},             {"right", CViewArea::kRight},
    {"overlay", CViewArea::kOverlay},       {"window-overlay", CViewArea::kWindowOverlay},
    {"match", CViewArea::kMatch},           {"scroller-h", CViewArea::kScrollerH},
    {"scroller-v", CViewArea::kScrollerV},  {"scroller-p", CViewArea::kScrollerP},
};

}  // namespace

CViewBasePlacement::~CViewBasePlacement() {
  poolDelete(area);
}

void CViewBasePlacement::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CViewBasePlacement, kHeader> r(info);
  r.setter<&CViewBasePlacement::attrAlignmentH>("alignment-h");
  r.setter<&CViewBasePlacement::attrAlignmentV>("alignment-v");
  r.setter<&CViewBasePlacement::attrCompactWidth>("compact-width");
  r.setter<&CViewBasePlacement::attrCompactHeight>("compact-height");
  r.setter<&CViewBasePlacement::attrDrawOpacity>("draw-opacity");
  r.setter<&CViewBasePlacement::attrInlineAlignmentH>("inline-alignment-h");
  r.setter<&CViewBasePlacement::attrInlineAlignmentV>("inline-alignment-v");
  r.setter<&CViewBasePlacement::attrInnerBorder>("inner-border");
  r.setter<&CViewBasePlacement::attrIsDisabled>("is-disabled");
  r.setter<&CViewBasePlacement::attrIsHidden>("is-hidden");
  r.setter<&CViewBasePlacement::attrIsInlineVertical>("is-inline-vertical");
  r.setter<&CViewBasePlacement::attrIsNewInlineRow>("is-new-inline-row");
  r.setter<&CViewBasePlacement::attrIsVisible>("is-visible");
  r.setter<&CViewBasePlacement::attrMaxWidth>("max-width");
  r.setter<&CViewBasePlacement::attrMaxHeight>("max-height");
  r.setter<&CViewBasePlacement::attrMinRatioX>("min-ratio-x");
  r.setter<&CViewBasePlacement::attrMinRatioY>("min-ratio-y");
  r.setter<&CViewBasePlacement::attrMinWidth>("min-width");
  r.setter<&CViewBasePlacement::attrMinHeight>("min-height");
  r.setter<&CViewBasePlacement::attrOffsetX>("offset-x");
  r.setter<&CViewBasePlacement::attrOffsetY>("offset-y");
  r.setter<&CViewBasePlacement::attrOpacity>("opacity");
  r.setter<&CViewBasePlacement::attrOpaqueBorder>("opaque-border");
  r.setter<&CViewBasePlacement::attrOuterBorder>("outer-border");
  r.setter<&CViewBasePlacement::attrPlacement>("placement");
  r.setter<&CViewBasePlacement::attrRatioX>("ratio-x");
  r.setter<&CViewBasePlacement::attrRatioY>("ratio-y");
  r.setter<&CViewBasePlacement::attrScrollerWidth>("scroller-width");
  r.setter<&CViewBasePlacement::attrScrollerHeight>("scroller-height");
  r.setter<&CViewBasePlacement::attrSpread>("spread");
  r.setter<&CViewBasePlacement::attrWidth>("width");
  r.setter<&CViewBasePlacement::attrHeight>("height");
}

// --- init ----------------------------------------------------------------------------------

CError* CViewBasePlacement::init() {
  if (CError* e = CObject::init()) return placementLocated(e, __LINE__, getFullName());
  debugFlag = getAttrBool("debug");
  name = getFullName();
  CWindowSharedData* shared = nullptr;
  if (CError* e = findObjectChecked(&shared, CString("ui.window-shared-data"))) return e;
  if (getAttrBool("is-root-view")) {
    poolDelete(area);
    area = nullptr;
    area = poolNew<CViewArea>(static_cast<CViewAreaUpdateHandler*>(this), nullptr, false);
    rootView = this;
    parentView = nullptr;
    decorative = getAttrBool("is-decorative");
    dynamic = false;
    zIndex = 0;
  } else {
    auto* parentPlacement = dynamic_cast<CViewBasePlacement*>(getParent());
    if (!parentPlacement)
      return placementFail(
          __LINE__, "@zunstr_CViewBasePlacement_init_NoParentView Unable to locate parent view.",
          CString::empty());
    if (!parentPlacement->rootView || !parentPlacement->area)
      return placementFail(__LINE__,
                           "@zunstr_CViewBasePlacement_init_NoRootView Unable to locate root view.",
                           CString::empty());
    parentView = parentPlacement;
    rootView = parentPlacement->rootView;
    scrollable = getAttrBool("is-scrollable");
    poolDelete(area);
    area = nullptr;
    area = poolNew<CViewArea>(static_cast<CViewAreaUpdateHandler*>(this), parentPlacement->area,
                              scrollable);
    const int32_t unclip = getAttrInt("unclip-level");
    const int32_t inherited = parentPlacement->area->unclipLevel;
    if (unclip != 0)
      area->setUnclipLevel(unclip);
    else if (inherited > 0)
      area->setUnclipLevel(inherited + 1);
    else if (inherited < 0)
      area->setUnclipLevel(inherited);
    decorative = getAttrBool("is-decorative");
    dynamic = parentPlacement->dynamic || getAttrBool("is-dynamic");
    if (getAttrBool("is-force-non-dynamic")) dynamic = false;
    zIndex = -1;
    computeZIndex();
  }
  updateEffectiveOpacity();
  updateEffectiveDrawOpacity();
  return nullptr;
}

void CViewBasePlacement::computeZIndex() {
  const CString& t = getAttrString("z-index");
  // Wide arithmetic: written numbers may be large; the index keeps the low 32 bits.
  int64_t z = 0;
  if (t.substring(0, 8) == CString("topmost ")) {
    z = int64_t(t.substring(8, -1).toInt(0)) * 100000 + 900000000;
    zIndex = int32_t(uint32_t(uint64_t(z)));
    return;
  }
  const int32_t space = t.find(CString(" "), 0);
  if (space >= 0) {
    const CString path = t.substring(space + 1, -1);
    if (auto* target = dynamic_cast<CViewBasePlacement*>(findObject(path))) {
      z = int64_t(target->zIndex) + t.substring(0, space).toInt(0);
      zIndex = int32_t(uint32_t(uint64_t(z)));
      return;
    }
    logForView("Z-index target not found: %s", path, getFullName());
  }
  CViewBasePlacement* p = parentView;
  const int64_t c = p->getChildren().count();
  int64_t b = dynamic ? p->getAttrInt("z-index-dynamic-childs")
                      : p->getAttrInt("z-index-static-childs");
  if (b == 0) b = p->zIndex;
  z = c + b + (dynamic ? 1500 : 1000) + t.toInt(0);
  if (p == rootView) z += c * 100000;
  zIndex = int32_t(uint32_t(uint64_t(z)));
}

CError* CViewBasePlacement::ensureLayout() {
  if (!area) return nullptr;
  if (CError* e = area->updateLayout()) return placementLocated(e, __LINE__, getFullName());
  return nullptr;
}

// --- Opacity, disabled, invalidation --------------------------------------------------------

bool CViewBasePlacement::setOpacityValue(double& own, double value) {
  if (!CViewArea::changes(own, value)) return false;
  own = value;
  return true;
}

void CViewBasePlacement::setOpacity(double value) {
  if (!setOpacityValue(opacity, value)) return;
  updateEffectiveOpacity();
  invalidate();
}

void CViewBasePlacement::setDrawOpacity(double value) {
  if (!setOpacityValue(drawOpacity, value)) return;
  updateEffectiveDrawOpacity();
  invalidate();
}

void CViewBasePlacement::updateEffectiveOpacity() {
  double product = opacity;
  for (CViewBasePlacement* p = parentView; p; p = p->parentView) product *= p->opacity;
  const bool changed = CViewArea::changes(effectiveOpacity, product);
  effectiveOpacity = product;
  if (!changed) return;
  for (CObject* c : getChildren())
    if (auto* v = dynamic_cast<CViewBasePlacement*>(c)) v->updateEffectiveOpacity();
}

void CViewBasePlacement::updateEffectiveDrawOpacity() {
  double product = drawOpacity;
  for (CViewBasePlacement* p = parentView; p; p = p->parentView) product *= p->drawOpacity;
  const bool changed = CViewArea::changes(effectiveDrawOpacity, product);
  effectiveDrawOpacity = product;
  if (!changed) return;
  for (CObject* c : getChildren())
    if (auto* v = dynamic_cast<CViewBasePlacement*>(c)) v->updateEffectiveDrawOpacity();
}

bool CViewBasePlacement::isDisabled() const {
  for (const CViewBasePlacement* v = this; v; v = v->parentView)
    if (v->disabled) return true;
  return false;
}

CError* CViewBasePlacement::setDisabled(bool on) {
  if (on == disabled) return nullptr;
  disabled = on;
  if (CError* e = runEvent(CString("mouse-exit")))
    return placementLocated(e, __LINE__, getFullName());
  invalidate();
  invalidateChilds();
  if (CError* e = onDisabledChanged()) return placementLocated(e, __LINE__, getFullName());
  return nullptr;
}

CError* CViewBasePlacement::onDisabledChanged() {
  for (CObject* c : getChildren()) {
    if (auto* v = dynamic_cast<CViewBasePlacement*>(c)) {
      if (CError* e = v->onDisabledChanged()) return placementLocated(e, __LINE__, getFullName());
    }
  }
  return nullptr;
}

void CViewBasePlacement::invalidate() {
  if (preparationMarker < 0 || !area || !area->isEffectivelyVisible) return;
  preparationMarker = 0;
  fullRedrawPending = true;
  area->queueRedraw();
}

void CViewBasePlacement::invalidateRect(double x, double y, double width, double height) {
  if (preparationMarker < 0 || fullRedrawPending || !area) return;
  if (!(width >= 1e-5) || !(height >= 1e-5)) return;
  preparationMarker = 0;
  dirtyRects.add(CViewRect{x + area->totalRect.x, y + area->totalRect.y, width, height});
  area->queueRedraw();
}

void CViewBasePlacement::invalidateChilds() {
  for (CObject* c : getChildren()) {
    if (auto* v = dynamic_cast<CViewBasePlacement*>(c)) {
      v->invalidate();
      v->invalidateChilds();
    }
  }
}

// --- Grammars -----------------------------------------------------------------------------

double CViewBasePlacement::scaleValue() const {
  return area ? area->scaleRecord->scale : 1.0;
}

double CViewBasePlacement::parsePercent(const CString& text) {
  bool ok = false;
  const double v = parseNumber(text.substring(0, text.length() - 1), ok);
  return ok ? v * 0.01 : 0.0;
}

void CViewBasePlacement::parseBorder(const CString& text, double& left, double& top,
                                     double& right, double& bottom, bool round, bool scaled) {
  left = top = right = bottom = 0.0;
  CStringList tokens;
  text.split(tokens, ' ', true, true);
  for (int32_t t = 0; t < tokens.count(); ++t) {
    const CString& token = tokens.at(t);
    bool add = false;
    bool sides[4] = {false, false, false, false};  // left, top, right, bottom
    bool any = false;
    int32_t i = 0;
    for (; i < token.length(); ++i) {
      const uint32_t c = token.at(i);
      if (c == '*') {
        add = true;
      } else if (c == 'l' || c == 'L') {
        sides[0] = any = true;
      } else if (c == 't' || c == 'T') {
        sides[1] = any = true;
      } else if (c == 'r' || c == 'R') {
        sides[2] = any = true;
      } else if (c == 'b' || c == 'B') {
        sides[3] = any = true;
      } else {
        break;
      }
    }
    if (i >= token.length()) continue;  // sides only: sets nothing
    if (token.at(i) == '+') ++i;
    CString number = token.substring(i, -1);
    for (int32_t k = 0; k < number.length(); ++k) {
      const uint32_t c = number.at(k);
      if (!((c >= '0' && c <= '9') || c == '-' || c == '.')) {
        logForView("Invalid border syntax: '%s' (2)", text, getFullName());
        return;
      }
    }
    bool ok = false;
    double v = parseNumber(number, ok);
    if (!ok) v = 0.0;
    if (!any) sides[0] = sides[1] = sides[2] = sides[3] = true;
    if (scaled) v *= scaleValue();
    if (round) v = layout::roundAway(v);
    double* out[4] = {&left, &top, &right, &bottom};
    for (int s = 0; s < 4; ++s) {
      if (!sides[s]) continue;
      *out[s] = add ? *out[s] + v : v;
    }
  }
}

// --- Attribute setters ----------------------------------------------------------------------

CError* CViewBasePlacement::attrAlignmentH(CAttrValue& value) {
  const int32_t a = alignmentOf(value.getString(), "left", "right");
  if (a == 2)
    return placementFail(__LINE__,
                         "@zunstr_CViewBasePlacement_attrAlignmentH_InvalidAlignmentH Invalid "
                         "alignment-h '%1'.",
                         value.getString());
  if (area) area->setAlignmentH(a);
  return nullptr;
}

CError* CViewBasePlacement::attrAlignmentV(CAttrValue& value) {
  const int32_t a = alignmentOf(value.getString(), "top", "bottom");
  if (a == 2)
    return placementFail(__LINE__,
                         "@zunstr_CViewBasePlacement_attrAlignmentV_InvalidAlignmentV Invalid "
                         "alignment-v '%1'.",
                         value.getString());
  if (area) area->setAlignmentV(a);
  return nullptr;
}

CError* CViewBasePlacement::attrCompactWidth(CAttrValue& value) {
  if (!area || equals(value.getString(), "auto")) return nullptr;
  area->setCompactWidth(placementNumberOf(value, 0.0) * scaleValue());
  return nullptr;
}

CError* CViewBasePlacement::attrCompactHeight(CAttrValue& value) {
  if (!area || equals(value.getString(), "auto")) return nullptr;
  area->setCompactHeight(placementNumberOf(value, 0.0) * scaleValue());
  return nullptr;
}

CError* CViewBasePlacement::attrDrawOpacity(CAttrValue& value) {
  double v = placementNumberOf(value, 1.0);
  v = v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0);
  setDrawOpacity(v);
  return nullptr;
}

CError* CViewBasePlacement::attrInlineAlignmentH(CAttrValue& value) {
  const int32_t a = alignmentOf(value.getString(), "left", "right");
  if (a == 2)
    return placementFail(__LINE__,
                         "@zunstr_CViewBasePlacement_attrInlineAlignmentH_InvalidAlignment Invalid "
                         "inline-alignment-h '%1'.",
                         value.getString());
  if (area) area->setInlineAlignmentH(a);
  return nullptr;
}

CError* CViewBasePlacement::attrInlineAlignmentV(CAttrValue& value) {
  const int32_t a = alignmentOf(value.getString(), "top", "bottom");
  if (a == 2)
    return placementFail(__LINE__,
                         "@zunstr_CViewBasePlacement_attrInlineAlignmentV_InvalidAlignment Invalid "
                         "inline-alignment-v '%1'.",
                         value.getString());
  if (area) area->setInlineAlignmentV(a);
  return nullptr;
}

CError* CViewBasePlacement::attrInnerBorder(CAttrValue& value) {
  if (!area) return nullptr;
  double l, t, r, b;
  parseBorder(value.getString(), l, t, r, b, false, false);
  area->setInnerBorderRight(r);
  area->setInnerBorderLeft(l);
  area->setInnerBorderBottom(b);
  area->setInnerBorderTop(t);
  return nullptr;
}

CError* CViewBasePlacement::attrIsDisabled(CAttrValue& value) {
  return setDisabled(value.getBool());
}

CError* CViewBasePlacement::attrIsHidden(CAttrValue& value) {
  const bool hidden = value.getBool();
  if (!area || area->isVisible == !hidden) return nullptr;
  if (hidden && !dynamic && rootView) {
    if (CError* e = rootView->onViewShown(area->clipRect, this))
      return placementLocated(e, __LINE__, getFullName());
  }
  area->setVisible(!hidden);
  if (!getAttrBool("is-weak-hide")) {
    if (CError* e = updateMouseHover()) return placementLocated(e, __LINE__, getFullName());
  }
  return nullptr;
}

CError* CViewBasePlacement::attrIsInlineVertical(CAttrValue& value) {
  if (area) area->setInlineVertical(value.getBool());
  return nullptr;
}

CError* CViewBasePlacement::attrIsNewInlineRow(CAttrValue& value) {
  if (area) area->setNewInlineRow(value.getBool());
  return nullptr;
}

CError* CViewBasePlacement::attrIsVisible(CAttrValue& value) {
  const bool visible = value.getBool();
  if (CError* e = setAttrInt(CString("is-hidden"), visible ? 0 : 1, true))
    return placementLocated(e, __LINE__, getFullName());
  return nullptr;
}

CError* CViewBasePlacement::applyBound(CAttrValue& value, bool height, bool max) {
  if (!area) return nullptr;
  const CString& text = value.getString();
  if (!max) {
    if (equals(text, "balanced")) {
      height ? area->setMinHeightBalanced() : area->setMinWidthBalanced();
      return nullptr;
    }
    if (equals(text, "compact")) {
      height ? area->setMinHeightCompact() : area->setMinWidthCompact();
      return nullptr;
    }
  }
  if (isPercentage(text)) {
    const double f = parsePercent(text);
    if (max)
      height ? area->setMaxHeightPercent(f) : area->setMaxWidthPercent(f);
    else
      height ? area->setMinHeightPercent(f) : area->setMinWidthPercent(f);
    return nullptr;
  }
  const double px = placementNumberOf(value, 0.0) * scaleValue();
  if (max)
    height ? area->setMaxHeight(px) : area->setMaxWidth(px);
  else
    height ? area->setMinHeight(px) : area->setMinWidth(px);
  return nullptr;
}

CError* CViewBasePlacement::attrMaxWidth(CAttrValue& value) {
  return applyBound(value, false, true);
}

CError* CViewBasePlacement::attrMaxHeight(CAttrValue& value) {
  return applyBound(value, true, true);
}

CError* CViewBasePlacement::attrMinRatioX(CAttrValue& value) {
  if (area) area->setMinRatioX(placementNumberOf(value, 0.0001));
  return nullptr;
}

CError* CViewBasePlacement::attrMinRatioY(CAttrValue& value) {
  if (area) area->setMinRatioY(placementNumberOf(value, 0.0001));
  return nullptr;
}

CError* CViewBasePlacement::attrMinWidth(CAttrValue& value) {
  return applyBound(value, false, false);
}

CError* CViewBasePlacement::attrMinHeight(CAttrValue& value) {
  return applyBound(value, true, false);
}

CError* CViewBasePlacement::attrOffsetX(CAttrValue& value) {
  if (area) area->setOffsetX(placementNumberOf(value, 0.0));
  return nullptr;
}

CError* CViewBasePlacement::attrOffsetY(CAttrValue& value) {
  if (area) area->setOffsetY(placementNumberOf(value, 0.0));
  return nullptr;
}

CError* CViewBasePlacement::attrOpacity(CAttrValue& value) {
  const CString& text = value.getString();
  double v = isPercentage(text) ? parsePercent(text) : placementNumberOf(value, 0.0);
  v = v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0);
  setOpacity(v);
  return nullptr;
}

CError* CViewBasePlacement::attrOpaqueBorder(CAttrValue& value) {
  if (!area) return nullptr;
  const CString& text = value.getString();
  if (text.isEmpty()) {
    area->setOpaqueBorder(false, 0, 0, 0, 0);
    return nullptr;
  }
  double l, t, r, b;
  parseBorder(text, l, t, r, b, false, false);
  area->setOpaqueBorder(true, l, t, r, b);
  return nullptr;
}

CError* CViewBasePlacement::attrOuterBorder(CAttrValue& value) {
  if (!area) return nullptr;
  double l, t, r, b;
  // Kept in whole units: the area scales them at every scale the window takes, and a border
  // rounded in the pixels of the scale it was read at (4 units, 3.6 pixels at 0.9, 4) would
  // carry that rounding into every other (4.44 units, 8 pixels at 1.8).
  parseBorder(value.getString(), l, t, r, b, true, false);
  const double s = scaleValue();
  area->setOuterBorderRight(r * s);
  area->setOuterBorderBottom(b * s);
  area->setOuterBorderLeft(l * s);
  area->setOuterBorderTop(t * s);
  return nullptr;
}

CError* CViewBasePlacement::attrPlacement(CAttrValue& value) {
  if (!parentView || !area) return nullptr;
  const CString& text = value.getString();
  uint32_t kind = CViewArea::kNone;
  for (const CPlacementKeyword& k : kPlacements)
    if (equals(text, k.text)) kind = k.kind;
  if (kind == CViewArea::kNone)
    return placementFail(
        __LINE__,
        "@zunstr_CViewBasePlacement_attrPlacement_InvalidPlacement Invalid placement '%1'.", text);
  if (kind == CViewArea::kMatch) {
    const CString& path = getAttrString("placement-match");
    auto* matched = dynamic_cast<CViewBasePlacement*>(findObject(path));
    // The matched box is read through the tree's own store: a view of another window
    // cannot be matched.
    if (!matched || !matched->area || matched->area->root != area->root)
      return placementFail(
          __LINE__, "@zunstr_CViewBasePlacement_attrPlacement_InvalidMatch Invalid match '%1'.",
          path);
    area->matchedArea = matched->area;
  }
  area->setPlacement(kind);
  return nullptr;
}

CError* CViewBasePlacement::attrRatioX(CAttrValue& value) {
  if (area) area->setRatioX(placementNumberOf(value, 1.0));
  return nullptr;
}

CError* CViewBasePlacement::attrRatioY(CAttrValue& value) {
  if (area) area->setRatioY(placementNumberOf(value, 1.0));
  return nullptr;
}

CError* CViewBasePlacement::attrScrollerWidth(CAttrValue& value) {
  if (area) area->setScrollerWidth(placementNumberOf(value, 0.0) * scaleValue());
  return nullptr;
}

CError* CViewBasePlacement::attrScrollerHeight(CAttrValue& value) {
  if (area) area->setScrollerHeight(placementNumberOf(value, 0.0) * scaleValue());
  return nullptr;
}

CError* CViewBasePlacement::attrSpread(CAttrValue& value) {
  if (!area) return nullptr;
  double l, t, r, b;
  parseBorder(value.getString(), l, t, r, b, false, true);
  area->setSpreadLeft(l);
  area->setSpreadRight(r);
  area->setSpreadTop(t);
  area->setSpreadBottom(b);
  return nullptr;
}

CError* CViewBasePlacement::changeInlinePlacement(bool height) {
  if (!equals(getAttrString("placement"), "inline")) return nullptr;
  if (CError* e = setAttr(CString("placement"), CString(height ? "left" : "top"), true))
    return placementLocated(e, __LINE__, getFullName());
  return nullptr;
}

CError* CViewBasePlacement::applySize(CAttrValue& value, bool height) {
  if (!area || area->placementKind == CViewArea::kMatch) return nullptr;
  const CString text = value.getString();
  if (text.isEmpty())
    return height
               ? placementFail(__LINE__,
                               "@zunstr_CViewBasePlacement_attrHeight_EmptyHeight Height cannot be "
                               "empty.",
                               text)
               : placementFail(
                     __LINE__,
                     "@zunstr_CViewBasePlacement_attrWidth_EmptyWidth Width cannot be empty.",
                     text);
  const uint32_t first = text.at(0);
  if (first == 'b' || first == 'f' || first == 'c') {
    if (first == 'b' && equals(text, "balanced")) {
      height ? area->setHeightBalanced() : area->setWidthBalanced();
      return nullptr;
    }
    if (first == 'f' && equals(text, "full-simple")) {
      if (CError* e = changeInlinePlacement(height)) return e;
      height ? area->setHeightFullSimple() : area->setWidthFullSimple();
      return nullptr;
    }
    if (first == 'c' && equals(text, "compact")) {
      height ? area->setHeightCompact() : area->setWidthCompact();
      return nullptr;
    }
    if (first == 'c' && text.matchMask("compact *%")) {
      if (CError* e = changeInlinePlacement(height)) return e;
      CStringList pieces;
      text.split(pieces, ' ', false, true);
      if (pieces.count() != 2)
        return height
                   ? placementFail(__LINE__,
                                   "@zunstr_CViewBasePlacement_attrWidth_BadCompactHeight Invalid "
                                   "compact height syntax '%1'.",
                                   text)
                   : placementFail(__LINE__,
                                   "@zunstr_CViewBasePlacement_attrWidth_BadCompactWidth Invalid "
                                   "compact width syntax '%1'.",
                                   text);
      const double f = parsePercent(pieces.at(1));
      height ? area->setHeightCompactPercent(f) : area->setWidthCompactPercent(f);
      return nullptr;
    }
    return height
               ? placementFail(
                     __LINE__,
                     "@zunstr_CViewBasePlacement_attrHeight_BadHeight Invalid height syntax "
                     "'%1'.",
                     text)
               : placementFail(__LINE__,
                               "@zunstr_CViewBasePlacement_attrWidth_BadWidth Invalid width syntax "
                               "'%1'.",
                               text);
  }
  if (isPercentage(text)) {
    const double f = parsePercent(text);
    height ? area->setHeightPercent(f) : area->setWidthPercent(f);
    return nullptr;
  }
  const double px = placementNumberOf(value, 0.0) * scaleValue();
  height ? area->setFixedHeight(px) : area->setFixedWidth(px);
  return nullptr;
}

CError* CViewBasePlacement::attrWidth(CAttrValue& value) {
  return applySize(value, false);
}

CError* CViewBasePlacement::attrHeight(CAttrValue& value) {
  return applySize(value, true);
}

}  // namespace zun
