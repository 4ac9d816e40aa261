#include "CAudioParamConverterRatio.h"

#include <cmath>

#include "CStringList.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioParamConverterRatio";
}

// --- Ratio -------------------------------------------------------------------------------

CObject* CAudioParamConverterRatio::create() {
  return poolNew<CAudioParamConverterRatio>();
}

CError* CAudioParamConverterRatio::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  const int32_t decimals = getAttrInt("decimals");
  if (decimals < 1 || decimals > 10)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamConverterRatio_init_InvalidDecimals Invalid "
                                "decimals %1 specified."),
                        getAttrString("decimals"));
  m_decimals = static_cast<uint32_t>(decimals);
  return nullptr;
}

bool CAudioParamConverterRatio::parseRatio(const CString& text, double& out) {
  CStringList pieces;
  text.split(pieces, ':', true, true);
  double b = 1.0;
  bool ok = false;
  if (pieces.count() == 2) {
    b = parseTyped(pieces.at(1), &ok);
    if (!ok) return false;
  } else if (pieces.count() != 1) {
    return false;
  }
  const double a = parseTyped(pieces.at(0), &ok);
  if (!ok || a == 0.0) return false;
  double r = b / a;
  if (std::isnan(r)) return false;  // both sides too large for a double
  if (std::fabs(r - 1.0) < 0.001) r = r <= 1.0 ? 0.999 : 1.001;
  out = r;
  return true;
}

double CAudioParamConverterRatio::textToValue(const CAudioParamInfo& info, int32_t i,
                                              const CString& text, bool* ok) const {
  double r;
  const bool parsed = parseRatio(text, r);
  if (ok) *ok = parsed;
  return parsed ? clamp(info, i, r) : info.minimum(i);
}

double CAudioParamConverterRatio::textToValueUnclamped(const CAudioParamInfo&, int32_t,
                                                       const CString& text, bool* ok) const {
  double r;
  // A limit is a finite ratio.
  const bool parsed = parseRatio(text, r) && std::isfinite(r) && r != 0.0;
  if (ok) *ok = parsed;
  return parsed ? r : 0.5;
}

double CAudioParamConverterRatio::normalizedToValue(const CAudioParamInfo& info, int32_t i,
                                                    double x) const {
  const double lo = std::atan(info.minimum(i)), hi = std::atan(info.maximum(i));
  return finiteOr(std::tan(lo + (hi - lo) * x), info.minimum(i));
}

double CAudioParamConverterRatio::valueToNormalized(const CAudioParamInfo& info, int32_t i,
                                                    double v) const {
  const double lo = std::atan(info.minimum(i)), hi = std::atan(info.maximum(i));
  return finiteOr((std::atan(v) - lo) / (hi - lo), 0.0);
}

CString CAudioParamConverterRatio::valueToText(const CAudioParamInfo&, int32_t,
                                               const CAudioParamData*, uint32_t style,
                                               double v) const {
  const int32_t d = style == kStyleCompact ? 1 : static_cast<int32_t>(m_decimals);
  const int32_t a = paramRound32(1000.0 / v);
  if (a <= 1000)
    return CString::concat(CString("1:"), number(v, paramRound(10.0 * v) > 99 ? d - 1 : d));
  if (a > 9999) return CString::concat(number(1.0 / v, d - 1), ":1");
  return CString::concat(number(1.0 / v, d), ":1");
}

// --- Time --------------------------------------------------------------------------------

CObject* CAudioParamConverterTime::create() {
  return poolNew<CAudioParamConverterTime>();
}

CError* CAudioParamConverterTime::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kPath), __LINE__, getFullName(), CString::empty());
  m_isLog = getAttrBool("is-log");
  m_scale = getAttrDouble("scale");
  m_isExact = getAttrBool("is-exact");
  m_isPrecise = getAttrBool("is-precise") ? 1 : 0;
  if (!(m_scale > 0))
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioParamConverterTime_init_InvalidScale Invalid scale "
                                "%1 specified."),
                        fixed(paramRound(m_scale * 10000.0), 4));
  return nullptr;
}

double CAudioParamConverterTime::textToValue(const CAudioParamInfo& info, int32_t i,
                                             const CString& text, bool* ok) const {
  bool parsed;
  const double t = parseTyped(text, &parsed);
  if (ok) *ok = parsed;
  return clamp(info, i, parsed ? t * m_scale : info.minimum(i));
}

double CAudioParamConverterTime::textToValueUnclamped(const CAudioParamInfo&, int32_t,
                                                      const CString& text, bool* ok) const {
  return finiteOr(parse(text, ok) * m_scale, 0.0);
}

double CAudioParamConverterTime::normalizedToValue(const CAudioParamInfo& info, int32_t i,
                                                   double x) const {
  const double lo = info.minimum(i), hi = info.maximum(i);
  double v;
  if (m_isLog)
    v = std::exp(std::log(hi / lo) * x + std::log(lo));
  else if (m_isExact)
    v = lo + (hi - lo) * x;
  else
    v = lo + (hi - lo) * x * x;
  return finiteOr(v, lo);
}

double CAudioParamConverterTime::valueToNormalized(const CAudioParamInfo& info, int32_t i,
                                                   double v) const {
  const double lo = info.minimum(i), hi = info.maximum(i);
  if (m_isLog) return finiteOr(std::log(v / lo) / std::log(hi / lo), 0.0);
  const double t = (v - lo) / (hi - lo);
  return finiteOr(m_isExact ? t : std::sqrt(std::fabs(t)), 0.0);
}

double CAudioParamConverterTime::normalizedToDisplay(const CAudioParamInfo& info, int32_t i,
                                                     double x) const {
  return finiteOr(normalizedToValue(info, i, x) / m_scale, 0.0);
}

double CAudioParamConverterTime::displayToNormalized(const CAudioParamInfo& info, int32_t i,
                                                     double d) const {
  return valueToNormalized(info, i, clamp(info, i, d * m_scale));
}

CString CAudioParamConverterTime::valueToText(const CAudioParamInfo&, int32_t,
                                              const CAudioParamData*, uint32_t style,
                                              double v) const {
  const double u = v / m_scale;
  const int32_t a = paramRound32(std::fabs(u));
  if (style == kStyleCompact) {
    if (paramRound(std::fabs(u) * 10.0) <= 0) return CString::fromInt64(paramRound(u));
    if (a <= 9) return fixed(paramRound(u * 10.0), 1);
    if (a <= 999) return CString::fromInt64(paramRound(u));
    const double k = v * 0.001 / m_scale;
    if (a < 10000) return CString::concat(fixed(paramRound(k * 10.0), 1), "*");
    return CString::concat(CString::fromInt64(paramRound(k)), "*");
  }
  const int32_t p = m_isPrecise;
  const int32_t e = (m_isExact || a <= 9) ? p + 2 : (a <= 99 ? p + 1 : p);
  return number(u, e);
}

}  // namespace zun
