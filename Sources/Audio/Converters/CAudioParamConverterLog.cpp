#include "CAudioParamConverterLog.h"

#include <cmath>

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamConverterLog";

// Decibels of a gain factor, held to a finite range for factors of 0 or below.
double toDb(double v) {
  const double db = std::log(v) * CAudioParamConverterGain::kDbPerNeper;
  if (std::isnan(db)) return -1000.0;
  return db < -1000.0 ? -1000.0 : (db > 1000.0 ? 1000.0 : db);
}
double fromDb(double db) {
  return std::exp(db / CAudioParamConverterGain::kDbPerNeper);
}
}  // namespace

CError* CAudioParamConverterLog::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  bool ok;
  const CString& powerText = getAttrString("scale-power");
  m_scalePower = parse(powerText, &ok);
  if (!ok) m_scalePower = 1.0;
  if (m_scalePower <= 0)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamConverterLog_init_InvalidScalePower Invalid "
                                "'scale-power' attribute value %1 specified."),
                        powerText);
  const CString& thresholdText = getAttrString("scale-threshold");
  m_scaleThreshold = parse(thresholdText, &ok);
  if (!ok) m_scaleThreshold = -1.0;
  if (m_scaleThreshold > 1.0)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamConverterLog_init_InvalidScaleThreshold "
                                "Invalid 'scale-threshold' attribute value %1 specified."),
                        thresholdText);
  return nullptr;
}

bool CAudioParamConverterLog::isPowerOne() const {
  const double p = m_scalePower;
  return std::fabs(p - 1.0) <= (std::fabs(p) + 1.0) * 2.2204461e-16;
}

double CAudioParamConverterLog::normalizedToValue(const CAudioParamInfo& info, int32_t i,
                                                  double x) const {
  const double lo = info.minimum(i), hi = info.maximum(i), t = m_scaleThreshold;
  double v;
  if (t <= 0) {
    const double y = isPowerOne() ? x : std::pow(x, 1.0 / m_scalePower);
    v = std::exp(std::log(hi / lo) * y + std::log(lo));
  } else if (x >= t) {
    v = std::exp(std::log(hi) * ((x - t) / (1.0 - t)));
  } else {
    const double y = isPowerOne() ? x / t : std::pow(x / t, 1.0 / m_scalePower);
    v = std::exp(std::log(1.0 / lo) * y + std::log(lo));
  }
  return finiteOr(v, lo);
}

double CAudioParamConverterLog::valueToNormalized(const CAudioParamInfo& info, int32_t i,
                                                  double v) const {
  const double lo = info.minimum(i), hi = info.maximum(i), t = m_scaleThreshold;
  if (t > 0 && v >= 1.0) return finiteOr((1.0 - t) * std::log(v) / std::log(hi) + t, 0.0);
  const double top = t > 0 ? 1.0 : hi;
  const double scale = t > 0 ? t : 1.0;
  double y = std::log(v / lo) / std::log(top / lo);
  if (!isPowerOne()) y = std::pow(y, m_scalePower);
  return finiteOr(scale * y, 0.0);
}

// --- Frequency ---------------------------------------------------------------------------

CObject* CAudioParamConverterFreq::create() {
  return poolNew<CAudioParamConverterFreq>();
}

namespace {
// The number a frequency text spells, with an optional "k"/"K" for thousands; a typed one
// may be too large for a double (it then reads as an infinity).
double parseFreq(const CString& text, bool typed, bool* ok) {
  const int32_t n = text.length();
  const bool kilo = n > 0 && (text.at(n - 1) == 'k' || text.at(n - 1) == 'K');
  const CString number = kilo ? text.substring(0, n - 1) : text;
  const double v = typed ? CAudioParamConverter::parseTyped(number, ok)
                         : CAudioParamConverter::parse(number, ok);
  return kilo ? v * 1000.0 : v;
}
}  // namespace

double CAudioParamConverterFreq::textToValue(const CAudioParamInfo& info, int32_t i,
                                             const CString& typed, bool* ok) const {
  const CString text = typed.trim();
  double s;
  if (info.findSwitchValue(text, &s)) {
    if (ok) *ok = true;
    return clamp(info, i, s);
  }
  bool parsed;
  const double v = parseFreq(text, true, &parsed);
  if (ok) *ok = parsed;
  return clamp(info, i, parsed ? v : info.minimum(i));
}

double CAudioParamConverterFreq::textToValueUnclamped(const CAudioParamInfo& info, int32_t i,
                                                      const CString& typed, bool* ok) const {
  const CString text = typed.trim();
  double s;
  if (info.findSwitchValue(text, &s)) {
    if (ok) *ok = true;
    return clamp(info, i, s);
  }
  bool parsed;
  const double v = parseFreq(text, false, &parsed);
  if (ok) *ok = parsed;
  return parsed ? finiteOr(v, 0.0) : 0.0;
}

CString CAudioParamConverterFreq::valueToText(const CAudioParamInfo& info, int32_t,
                                              const CAudioParamData*, uint32_t style,
                                              double v) const {
  if (const CString* name = info.findSwitchName(v)) return *name;
  return formatValue(style, v);
}

CString CAudioParamConverterFreq::formatValue(uint32_t style, double v) {
  if (style == kStylePrecise) return fixed(paramRound(v * 100.0), 2);
  const int32_t a = paramRound32(10.0 * v);
  if (style == kStyleCompact) {
    if (a <= 99) return fixed(paramRound(10.0 * v), 1);
    if (a <= 9999) return CString::fromInt64(paramRound(v));
    if (a <= 99999) return CString::concat(fixed(paramRound(v * 0.001 * 10.0), 1), "k");
    return CString::concat(CString::fromInt64(paramRound(v * 0.001)), "k");
  }
  if (a <= 999) return fixed(paramRound(10.0 * v), 1);
  if (paramRound(v) <= 999) return CString::fromInt64(paramRound(v));
  if (paramRound(0.1 * v) <= 999)
    return CString::concat(fixed(paramRound(v * 0.001 * 100.0), 2), "k");
  return CString::concat(fixed(paramRound(v * 0.001 * 10.0), 1), "k");
}

// --- Gain ------------------------------------------------------------------------------------

CObject* CAudioParamConverterGain::create() {
  return poolNew<CAudioParamConverterGain>();
}

CError* CAudioParamConverterGain::init() {
  if (CError* e = CAudioParamConverterLog::init())
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  return readDecimals(&m_decimals,
                      "@zunstr_CAudioParamConverterGain_init_InvalidDecimals Invalid 'decimals' "
                      "attribute value %1 specified.");
}

double CAudioParamConverterGain::textToValue(const CAudioParamInfo& info, int32_t i,
                                             const CString& text, bool* ok) const {
  bool parsed;
  const double db = parseTyped(text, &parsed);
  if (ok) *ok = parsed;
  if (!parsed) return info.minimum(i);
  // Decibels past either end give that end: exp gives 0 or infinity for them.
  return clamp(info, i, fromDb(db));
}

double CAudioParamConverterGain::textToValueUnclamped(const CAudioParamInfo&, int32_t,
                                                      const CString& text, bool* ok) const {
  bool parsed;
  const double db = parse(text, &parsed);
  if (ok) *ok = parsed;
  return finiteOr(fromDb(parsed ? db : 0.0), 1.0);
}

CString CAudioParamConverterGain::valueToText(const CAudioParamInfo&, int32_t,
                                              const CAudioParamData*, uint32_t style,
                                              double v) const {
  const double db = toDb(v);
  if (style == kStylePrecise) return fixed(paramRound(db * 100.0), 2);
  if (style == kStyleCompact) {
    if (paramRound(std::fabs(db) * 100.0) > 0 && paramRound(std::fabs(db) * 10.0) < 100)
      return fixed(paramRound(db * 10.0), 1);
    return CString::fromInt64(paramRound(db));
  }
  return number(db, static_cast<int32_t>(m_decimals));
}

double CAudioParamConverterGain::normalizedToDisplay(const CAudioParamInfo& info, int32_t i,
                                                     double x) const {
  return toDb(normalizedToValue(info, i, x));
}

double CAudioParamConverterGain::displayToNormalized(const CAudioParamInfo& info, int32_t i,
                                                     double d) const {
  return valueToNormalized(info, i, clamp(info, i, fromDb(d)));
}

}  // namespace zun
