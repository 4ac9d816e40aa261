#include "CAudioParamConverter.h"

#include <cmath>

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamConverter";

double pow10(int32_t e) {
  double p = 1.0;
  for (int32_t k = 0; k < e; ++k) p *= 10.0;
  return p;
}
}  // namespace

// --- Shared rules ----------------------------------------------------------------------

double CAudioParamConverter::clamp(const CAudioParamInfo& info, int32_t i, double v) {
  const double lo = info.minimum(i), hi = info.maximum(i);
  if (lo > hi) {
    if (v < hi) return hi;
    if (v > lo) return lo;
    return v;
  }
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

namespace {
// The number the text spells between the blanks around it; out-of-range magnitudes give
// an infinity or zero of their sign.
double parseBetweenBlanks(const CString& text, bool* ok) {
  const CString t = text.trim();
  return t.isWide() ? CString::parseDouble(t.wideData(), ok)
                    : CString::parseDouble(t.narrowData(), ok);
}
}  // namespace

double CAudioParamConverter::parse(const CString& text, bool* ok) {
  bool parsed = false;
  const double v = parseBetweenBlanks(text, &parsed);
  if (!std::isfinite(v)) parsed = false;
  if (ok) *ok = parsed;
  return parsed ? v : 0.0;
}

double CAudioParamConverter::parseTyped(const CString& text, bool* ok) {
  bool parsed = false;
  const double v = parseBetweenBlanks(text, &parsed);
  if (ok) *ok = parsed;
  return parsed ? v + 0.0 : 0.0;  // + 0.0 turns -0 into 0
}

double CAudioParamConverter::textWithUnitToValue(const CAudioParamInfo& info, int32_t i,
                                                 const CString& typed, bool* ok) const {
  const CString text = typed.trim();
  bool parsed = false;
  double v = textToValue(info, i, text, &parsed);
  const int32_t n = text.length();
  const int32_t u = m_label.length();
  if (!parsed && u > 0 && n > u &&
      CString::compare(text.substring(n - u, u).toLower(), m_label.toLower()) == 0) {
    int32_t end = n - u;
    while (end > 0 && text.at(end - 1) == ' ') --end;
    const CString number = text.substring(0, end);
    bool isNumber = false;
    parseTyped(number, &isNumber);
    if (isNumber) {
      bool again = false;
      const double w = textToValue(info, i, number, &again);
      if (again) {
        v = w;
        parsed = true;
      }
    }
  }
  if (parsed && !typedValueTaken(info, i, v)) parsed = false;
  if (ok) *ok = parsed;
  return v;
}

bool CAudioParamConverter::typedValueTaken(const CAudioParamInfo&, int32_t, double) const {
  return true;
}

CError* CAudioParamConverter::readDecimals(uint32_t* decimals, const char* message) {
  const int32_t d = getAttrInt("decimals");
  if (d < 0 || d >= 11)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(), CString(message),
                        getAttrString("decimals"));
  *decimals = static_cast<uint32_t>(d);
  return nullptr;
}

CString CAudioParamConverter::fixed(int64_t r, int32_t decimals) {
  if (decimals <= 0) return CString::fromInt64(r);
  CString out;
  CString::fromFixed(out, r, decimals);
  return out;
}

CString CAudioParamConverter::number(double v, int32_t decimals) {
  if (decimals <= 0) return CString::fromInt64(paramRound(v));
  return fixed(paramRound(v * pow10(decimals)), decimals);
}

double CAudioParamConverter::finiteOr(double v, double fallback) {
  if (std::isfinite(v)) return v;
  return std::isfinite(fallback) ? fallback : 0.0;
}

CError* CAudioParamConverter::initChilds() {
  if (CError* e = CObject::initChilds())
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  m_label = getAttrString("label");
  m_isDiscrete = getAttrBool("is-discrete");
  return nullptr;
}

double CAudioParamConverter::normalizedToValue(const CAudioParamInfo& info, int32_t i,
                                               double x) const {
  const double lo = info.minimum(i), hi = info.maximum(i);
  return finiteOr(lo + x * (hi - lo), lo);
}

double CAudioParamConverter::valueToNormalized(const CAudioParamInfo& info, int32_t i,
                                               double v) const {
  const double lo = info.minimum(i), hi = info.maximum(i);
  return finiteOr((v - lo) / (hi - lo), 0.0);
}

double CAudioParamConverter::normalizedToDisplay(const CAudioParamInfo& info, int32_t i,
                                                 double x) const {
  return normalizedToValue(info, i, x);
}

double CAudioParamConverter::displayToNormalized(const CAudioParamInfo& info, int32_t i,
                                                 double d) const {
  return valueToNormalized(info, i, clamp(info, i, d));
}

// --- Bandwidth ---------------------------------------------------------------------------

CObject* CAudioParamConverterBW::create() {
  return poolNew<CAudioParamConverterBW>();
}

double CAudioParamConverterBW::textToValue(const CAudioParamInfo& info, int32_t i,
                                           const CString& text, bool* ok) const {
  bool parsed;
  double v = parseTyped(text, &parsed);
  if (!parsed) v = info.minimum(i);
  if (ok) *ok = parsed;
  return clamp(info, i, v);
}

double CAudioParamConverterBW::textToValueUnclamped(const CAudioParamInfo&, int32_t,
                                                    const CString& text, bool* ok) const {
  bool parsed;
  const double v = parse(text, &parsed);
  if (ok) *ok = parsed;
  return parsed ? v : 0.001;
}

CString CAudioParamConverterBW::valueToText(const CAudioParamInfo&, int32_t, const CAudioParamData*,
                                            uint32_t style, double v) const {
  return number(v, style == kStylePrecise ? 3 : 2);
}

double CAudioParamConverterBW::normalizedToValue(const CAudioParamInfo& info, int32_t i,
                                                 double x) const {
  const double lo = info.minimum(i), hi = info.maximum(i);
  return finiteOr(lo + (hi - lo) * x * x, lo);
}

double CAudioParamConverterBW::valueToNormalized(const CAudioParamInfo& info, int32_t i,
                                                 double v) const {
  const double lo = info.minimum(i), hi = info.maximum(i);
  return finiteOr(std::sqrt(std::fabs((v - lo) / (hi - lo))), 0.0);
}

// --- Percent -------------------------------------------------------------------------------

CObject* CAudioParamConverterPercent::create() {
  return poolNew<CAudioParamConverterPercent>();
}

double CAudioParamConverterPercent::textToValue(const CAudioParamInfo& info, int32_t i,
                                                const CString& text, bool* ok) const {
  double s;
  if (info.findSwitchValue(text.trim(), &s)) {
    if (ok) *ok = true;
    return clamp(info, i, s);
  }
  bool parsed;
  const double p = parseTyped(text, &parsed);
  if (ok) *ok = parsed;
  return clamp(info, i, parsed ? p * 0.01 : info.minimum(i));
}

double CAudioParamConverterPercent::textToValueUnclamped(const CAudioParamInfo& info, int32_t i,
                                                         const CString& text, bool* ok) const {
  double s;
  if (info.findSwitchValue(text.trim(), &s)) {
    if (ok) *ok = true;
    return clamp(info, i, s);
  }
  bool parsed;
  const double p = parse(text, &parsed);
  if (ok) *ok = parsed;
  return parsed ? p * 0.01 : 0.0;
}

CString CAudioParamConverterPercent::valueToText(const CAudioParamInfo& info, int32_t,
                                                 const CAudioParamData*, uint32_t style,
                                                 double v) const {
  if (const CString* name = info.findSwitchName(v)) return *name;
  const double p = v * 100.0;
  if (style == kStyleCompact) return CString::fromInt64(paramRound(p));
  return fixed(paramRound(p * 10.0), 1);
}

double CAudioParamConverterPercent::normalizedToDisplay(const CAudioParamInfo& info, int32_t i,
                                                        double x) const {
  return finiteOr(normalizedToValue(info, i, x) * 100.0, 0.0);
}

double CAudioParamConverterPercent::displayToNormalized(const CAudioParamInfo& info, int32_t i,
                                                        double d) const {
  return valueToNormalized(info, i, clamp(info, i, d * 0.01));
}

// --- Real ------------------------------------------------------------------------------------

CObject* CAudioParamConverterReal::create() {
  return poolNew<CAudioParamConverterReal>();
}

CError* CAudioParamConverterReal::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  return readDecimals(&m_decimals,
                      "@zunstr_CAudioParamConverterReal_init_InvalidDecimals Invalid decimals %1 "
                      "specified.");
}

double CAudioParamConverterReal::textToValue(const CAudioParamInfo& info, int32_t i,
                                             const CString& text, bool* ok) const {
  bool parsed;
  const double v = parseTyped(text, &parsed);
  if (ok) *ok = parsed;
  return clamp(info, i, parsed ? v : info.minimum(i));
}

double CAudioParamConverterReal::textToValueUnclamped(const CAudioParamInfo&, int32_t,
                                                      const CString& text, bool* ok) const {
  return parse(text, ok);
}

CString CAudioParamConverterReal::valueToText(const CAudioParamInfo&, int32_t,
                                              const CAudioParamData*, uint32_t style,
                                              double v) const {
  if (style == kStyleCompact) {
    if (paramRound(std::fabs(v) * 10.0) >= 100) return CString::fromInt64(paramRound(v));
    return fixed(paramRound(v * 10.0), 1);
  }
  return number(v, static_cast<int32_t>(m_decimals));
}

// --- Text ------------------------------------------------------------------------------------

CObject* CAudioParamConverterText::create() {
  return poolNew<CAudioParamConverterText>();
}

double CAudioParamConverterText::textToValue(const CAudioParamInfo&, int32_t, const CString&,
                                             bool* ok) const {
  if (ok) *ok = true;
  return 0.0;
}

double CAudioParamConverterText::textToValueUnclamped(const CAudioParamInfo&, int32_t,
                                                      const CString&, bool* ok) const {
  if (ok) *ok = true;
  return 0.0;
}

CString CAudioParamConverterText::valueToText(const CAudioParamInfo&, int32_t,
                                              const CAudioParamData* items, uint32_t,
                                              double v) const {
  return items ? items->getString(paramItemId(v)) : CString();
}

}  // namespace zun
