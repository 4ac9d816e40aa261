#include "CRuler.h"

#include <cmath>
#include <cstdio>

#include "CClassRegistration.h"
#include "CFontObject.h"
#include "CLog.h"
#include "CMinMax.h"
#include "CNumberFormat.h"
#include "CRulerArea.h"
#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "TextControlCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CRuler";
constexpr const char* kHeader = "Sources/UI/Controls/CRuler";

bool sameValue(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

// A number with "." or "," as decimal separator; 0 when the text is not one.
double parseNumber(const CString& text) {
  CString narrow = CString::copyAsNarrow(text);
  narrow.replaceAll(",", ".");
  bool ok = false;
  const double v = CString::parseDouble(narrow.narrowData(), &ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

CError* badStepping(CRuler* ruler) {
  return CError::make(nullptr, CString(kPath), __LINE__, ruler->getFullName(),
                      CString("@zunstr_CRuler_init_BadRulerStepping Invalid ruler-stepping format."));
}

}  // namespace

CRuler::~CRuler() = default;

CObject* CRuler::create() {
  return poolNew<CRuler>();
}

void CRuler::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CRuler, kHeader> r(info);
  r.setter<&CRuler::attrFontName>("font-name");
  r.setter<&CRuler::attrLabelFormat>("label-format");
  r.setter<&CRuler::attrLabelShift>("label-shift");
  r.setter<&CRuler::attrLabelSize>("label-size");
  r.setter<&CRuler::attrMinMax>("min-max");
  r.setter<&CRuler::attrRulerStepping>("ruler-stepping");
  r.handler<&CRuler::onHoverUpdateTimer>("hover-update-timer");
  r.handler<&CRuler::onReadoutEditboxShown>("readout-editbox-shown");
  r.handler<&CRuler::onReadoutEditboxHidden>("readout-editbox-hidden");
  r.handler<&CRuler::onTitlesUpdate>("titles-update");
  r.handler<&CRuler::updateHint>("update-hint");
  r.handler<&CRuler::onUpdateRuler>("update-ruler");
}

// --- Parsing ------------------------------------------------------------------------------

bool CRuler::parseStepping(const CString& text, CArray<CRulerStepping, 2>& out) {
  out.clear();
  CStringList groups;
  text.split(groups, ' ', true, true);
  for (const CString* group : groups) {
    CStringList parts;
    group->split(parts, '/', true, true);
    if (parts.count() == 2) {
      CStringList three;
      three.add(parts.at(0));
      three.add(parts.at(0));
      three.add(parts.at(1));
      parts = three;
    }
    if (parts.count() != 3) {
      out.clear();
      return false;
    }
    CRulerStepping* s = out.add();
    *s = CRulerStepping();
    for (int32_t k = 0; k < 3; ++k) {
      const CString& part = parts.at(k);
      s->isPercent[k] = part.matchMask("*%") ? 1 : 0;
      if (s->isPercent[k])
        s->percent[k] = parseNumber(part.substring(0, part.length() - 1)) * 0.01;
      else
        s->step[k] = parseNumber(part);
    }
  }
  return true;
}

bool CRuler::parseHairlineLengths(const CString& text, CArray<int32_t, 4>& out) {
  out.clear();
  CStringList pieces;
  text.split(pieces, ' ', true, true);
  if (pieces.count() != 4) return false;
  for (const CString* piece : pieces) {
    const double v = std::round(parseNumber(*piece));
    out.add(v > 1e6 ? 1000000 : v < -1e6 ? -1000000 : int32_t(v));
  }
  return true;
}

// --- Start-up -------------------------------------------------------------------------------

CError* CRuler::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  rulerScaleIndex = registerUIParam(CString(".ui-param-ruler-scale"), false);
  rulerSteppingIndex = registerUIParam(CString(".ui-param-ruler-stepping"), false);
  const CString update("update-ruler");
  minMax.init(this, CString(), update, nullptr, CString("min-max"));
  minMax.listen(CString("min-max-update"), update);
  readoutMax.init(this, CString(), update, nullptr, CString("readout-max"));
  readoutMaxTitle.init(this, CString(), update, nullptr, CString("readout-max-title"));
  readoutMin.init(this, CString(), update, nullptr, CString("readout-min"));
  readoutMinTitle.init(this, CString(), update, nullptr, CString("readout-min-title"));
  for (CTarget<CView*>* title : {&readoutMaxTitle, &readoutMinTitle}) {
    title->listen(CString("editbox-shown"), CString("readout-editbox-shown"));
    title->listen(CString("editbox-hidden"), CString("readout-editbox-hidden"));
  }
  ruledView.init(this, CString(), update, nullptr, CString("ruled-view"));
  ruledView.listen(CString("view-area-update"), update);
  if (!ruledView.resolve()) {
    const CString& path = getAttrString("ruled-view");
    // The first layout runs once the ruled view exists.
    if (!path.isEmpty()) listenObject(resolvePathName(path), CString("view-ready"), update);
  }
  labelArea.init(this, CString(), CString(), nullptr, CString("label-area-path"));
  labelArea.reportMissing = true;

  if (!parseHairlineLengths(getAttrString("hairline-lengths"), hairlineLengths))
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CRuler_init_InvalidHairlineLengths Invalid "
                                "'hairline-lengths' value."));
  isExtentsGiven = 0;
  isExportChannelsToHint = getAttrBool("is-export-channels-to-hint");
  isHairlineInward = getAttrBool("is-hairline-inward");
  isLabelReadout = getAttrBool("is-label-readout");
  isMaxed = getAttrBool("is-maxed");
  isShowHairlines = getAttrBool("is-show-hairlines");
  isShowLabels = getAttrBool("is-show-labels");
  isUseInChannelLabels = getAttrBool("is-use-in-channel-labels");
  isEditboxShown = 0;
  isHovered = 0;
  isVertical = 1;
  labelShift = getAttrDouble("label-shift");
  labelReadoutTag = getAttrString("label-readout-tag");
  maxedReadoutHoverThreshold = getAttrDouble("maxed-readout-hover-threshold");
  maxedReadoutOffsetInside = getAttrDouble("maxed-readout-offset-inside");
  maxedReadoutOffsetMin = getAttrDouble("maxed-readout-offset-min");
  maxedReadoutOffsetMax = getAttrDouble("maxed-readout-offset-max");
  maxedReadoutWidthIncr = getAttrDouble("maxed-readout-width-incr");
  rulerSize = getAttrDouble("ruler-size");
  scale.isHideOverlappingLabels = getAttrBool("is-hide-overlapping-labels");
  scale.isLabelsLinear = getAttrBool("is-labels-linear");
  scale.isWaveform = getAttrBool("is-waveform");
  scale.labelSize = getAttrDouble("label-size");
  scale.minLabelPitch = 1.6 * scale.labelSize;
  scale.lineCount = getAttrInt("line-count");
  const CString& align = getAttrString("label-text-align");
  labelTextAlign = align == CString("left") ? -1 : align == CString("right") ? 1 : 0;
  return nullptr;
}

CError* CRuler::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  scale.titles.init(this, CString(), CString(), nullptr, CString("titles"));
  if (!getAttrBool("is-ignore-titles-update"))
    scale.titles.listen(CString("values-changed"), CString("titles-update"));
  if (isMaxed) {
    hoverTimer.init(this, CString(), CString(), nullptr, CString("hover-update-timer"));
    hoverTimer.reportMissing = true;
    hoverTimer.listen(CString("tick"), CString("hover-update-timer"));
  }
  if (isExportChannelsToHint) {
    hintTemplate = getAttrString("hint");
    routingLabels.init(this, CString(), CString(), nullptr, CString("audio-routing-labels"));
    routingLabels.reportMissing = true;
    routingLabels.listen(CString("values-changed"), CString("update-hint"));
    if (CError* e = updateHint()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = sendEvent(CString("ruler-ready"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CRuler::requestLayout() {
  if (area && area->store) area->requestReport();
}

// --- Attributes -----------------------------------------------------------------------------

CError* CRuler::attrFontName(CAttrValue& value) {
  CFontObject* found = nullptr;
  if (CError* e = textcontrol::findFont(this, value.getString(), "CRuler", found))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (found == font) return nullptr;
  font = found;
  requestLayout();
  return nullptr;
}

CError* CRuler::attrLabelFormat(CAttrValue& value) {
  CString format = value.getString();
  if (!CNumberFormat::isValid(format)) {
    // Only one floating conversion may reach the printf of the labels.
    const CString name = CString::copyAsNarrow(getFullName());
    const CString text = CString::copyAsNarrow(format);
    char line[512];
    std::snprintf(line, sizeof line, "Ruler %s: label-format '%.200s' replaced by %%g",
                  name.narrowData(), text.narrowData());
    CConsole::print(line, true);
    format = CString("%g");
  }
  if (format == scale.labelFormat) return nullptr;
  scale.labelFormat = format;
  requestLayout();
  return nullptr;
}

CError* CRuler::attrLabelShift(CAttrValue& value) {
  const double v = value.getDouble();
  if (sameValue(v, labelShift)) return nullptr;
  labelShift = v;
  requestLayout();
  return nullptr;
}

CError* CRuler::attrLabelSize(CAttrValue& value) {
  const double v = value.getDouble();
  if (sameValue(v, scale.labelSize)) return nullptr;
  scale.labelSize = v;
  requestLayout();
  return nullptr;
}

CError* CRuler::attrMinMax(CAttrValue&) {
  requestLayout();
  return nullptr;
}

CError* CRuler::attrRulerStepping(CAttrValue& value) {
  if (!parseStepping(value.getString(), scale.steppings)) return badStepping(this);
  requestLayout();
  return nullptr;
}

// --- Events ---------------------------------------------------------------------------------

CError* CRuler::onReadoutEditboxShown() {
  isEditboxShown = 1;
  requestLayout();
  return nullptr;
}

CError* CRuler::onReadoutEditboxHidden() {
  isEditboxShown = 0;
  requestLayout();
  return nullptr;
}

CError* CRuler::onTitlesUpdate() {
  requestLayout();
  return nullptr;
}

CError* CRuler::onUpdateRuler() {
  requestLayout();
  return nullptr;
}

CError* CRuler::onMouseEnter() {
  if (isMaxed) return nullptr;
  isHovered = 1;
  requestLayout();
  return nullptr;
}

CError* CRuler::onMouseExit() {
  if (isMaxed) return nullptr;
  isHovered = 0;
  requestLayout();
  return nullptr;
}

CError* CRuler::onHoverUpdateTimer() {
  if (!sharedData || sharedData->hid.left || sharedData->hid.right) return nullptr;
  const double t = windowScale() * maxedReadoutHoverThreshold;
  double px = 0.0, py = 0.0;
  getMousePosition(px, py, false, false);
  auto near = [&](CTarget<CView*>& ref, bool& resolved) {
    CView* v = ref.resolve();
    resolved = v != nullptr;
    if (!v) return false;
    const CViewRect& r = v->lastClip;
    return r.x - t <= px && px < r.x + r.width + t && r.y - t <= py && py < r.y + r.height + t;
  };
  bool resolved = false;
  bool hovered = near(readoutMin, resolved);
  if (!hovered) hovered = near(readoutMax, resolved);
  if (uint8_t(hovered) != isHovered) {
    isHovered = hovered;
    requestLayout();
  }
  return nullptr;
}

CError* CRuler::updateHint() {
  CString hint = hintTemplate;
  CString names;
  if (CValueList* list = routingLabels.owner() ? routingLabels.resolve() : nullptr) {
    for (int32_t i = 0; i < list->items().count(); ++i) {
      if (i) names.append(CString(", "));
      names.append(list->items().at(i));
    }
  }
  if (names.isEmpty()) names = CString("N/A");
  const CString marker("%s");
  for (int32_t at = hint.find(marker, 0); at >= 0; at = hint.find(marker, at + names.length()))
    hint.replace(at, marker.length(), names);
  if (CError* e = setAttr(CString("hint"), hint, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CRuler::onUIParamUpdate(const CUIParamUpdate& update) {
  if (update.index == rulerScaleIndex) requestLayout();
  if (update.index != rulerSteppingIndex) return nullptr;
  CArray<CRulerStepping, 2> fromParam;
  if (update.param &&
      parseStepping(update.param->getValueText(0, 0, -1, 0), fromParam) && !fromParam.isEmpty()) {
    scale.steppings.clear();
    for (const CRulerStepping& s : fromParam) scale.steppings.add(s);
    requestLayout();
    return nullptr;
  }
  if (!parseStepping(getAttrString("ruler-stepping"), scale.steppings)) return badStepping(this);
  requestLayout();
  return nullptr;
}

void CRuler::getHairlinePositions(CArray<double>& out) const {
  out.clear();
  for (const auto& layer : hairlinePositions)
    for (double p : layer) out.add(p);
}

}  // namespace zun
