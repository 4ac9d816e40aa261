#include "CAudioParamConverterEnum.h"

#include <algorithm>
#include <cmath>

#include "CClassInfo.h"
#include "CClassRegistration.h"

namespace zun {

double CAudioParamConverterRound::normalizedToValue(const CAudioParamInfo& info, int32_t i,
                                                    double x) const {
  const double lo = info.minimum(i), hi = info.maximum(i);
  return static_cast<double>(paramRound(finiteOr(lo + x * (hi - lo), lo)));
}

double CAudioParamConverterRound::valueToNormalized(const CAudioParamInfo& info, int32_t i,
                                                    double v) const {
  const double lo = info.minimum(i), hi = info.maximum(i);
  return finiteOr((v - lo) / (hi - lo), 0.0);
}

CObject* CAudioParamConverterEnum::create() {
  return poolNew<CAudioParamConverterEnum>();
}

namespace {

// The first 7 code units.
CString shortForm(const CString& s) {
  return s.substring(0, 7);
}
}  // namespace

void CAudioParamConverterEnum::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CAudioParamConverterEnum, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.setter<&CAudioParamConverterEnum::setIsBoolean>("is-boolean");
  r.setter<&CAudioParamConverterEnum::setStateNames>("state-names");
}

CError* CAudioParamConverterEnum::setIsBoolean(CAttrValue* value) {
  m_isBoolean = value ? value->getBool() : false;
  return nullptr;
}

CError* CAudioParamConverterEnum::setStateNames(CAttrValue* value) {
  const CString text = value ? value->getString() : CString();
  text.split(m_stateNames, ';', true, true);
  m_shortStateNames.clear();
  for (int32_t k = 0; k < m_stateNames.count(); ++k) {
    CString& piece = m_stateNames.at(k);
    CStringList parts;
    piece.split(parts, '|', true, true);
    if (parts.count() >= 2) {
      m_shortStateNames.add(shortForm(parts.at(1)));
      piece = parts.at(0);
    } else {
      m_shortStateNames.add(shortForm(piece));
    }
  }
  return nullptr;
}

bool CAudioParamConverterEnum::findStateIndex(const CString& text, const CAudioParamInfo& info,
                                              int32_t base, int32_t& out) const {
  const CString t = text.trim().toLower();
  if (m_isBoolean) {
    if (t == CString("false") || t == CString("0")) {
      out = 0;
      return true;
    }
    if (t == CString("true") || t == CString("1")) {
      out = 1;
      return true;
    }
  }
  for (int32_t k = 0; k < m_stateNames.count(); ++k)
    if (m_stateNames.at(k).toLower() == t) {
      out = base + k;
      return true;
    }
  for (int32_t k = 0; k < info.stateNames.count(); ++k)
    if (info.stateNames.at(k).toLower() == t) {
      out = base + k;
      return true;
    }
  const CString s = shortForm(t);
  for (int32_t k = 0; k < m_shortStateNames.count(); ++k)
    if (m_shortStateNames.at(k).toLower() == s) {
      out = base + k;
      return true;
    }
  for (int32_t k = 0; k < info.shortStateNames.count(); ++k)
    if (info.shortStateNames.at(k).toLower() == s) {
      out = base + k;
      return true;
    }
  return false;
}

double CAudioParamConverterEnum::textToValue(const CAudioParamInfo& info, int32_t i,
                                             const CString& typed, bool* ok) const {
  const CString text = typed.trim();
  const int32_t base = paramRound32(info.minimum(i));
  bool success = false;
  int32_t n = text.toInt(base, &success);
  if (!success) success = findStateIndex(text, info, base, n);
  if (success) {
    if (ok) *ok = true;
    return clamp(info, i, static_cast<double>(n));
  }
  // A whole number in another form ("1e4", "2.0") or past 32 bits ("2147483648"); past
  // either end of the limits it gives that end, as any typed number does.
  const double v = parseTyped(text, &success);
  success = success && v == std::floor(v);
  if (ok) *ok = success;
  return clamp(info, i, success ? v : static_cast<double>(base));
}

double CAudioParamConverterEnum::textToValueUnclamped(const CAudioParamInfo& info, int32_t,
                                                      const CString& typed, bool* ok) const {
  const CString text = typed.trim();
  bool success = false;
  int32_t n = text.toInt(0, &success);
  if (!success) success = findStateIndex(text, info, 0, n);
  if (ok) *ok = success;
  return static_cast<double>(n);
}

bool CAudioParamConverterEnum::typedValueTaken(const CAudioParamInfo& info, int32_t i,
                                               double v) const {
  const int32_t named = std::max(m_stateNames.count(), info.stateNames.count());
  if (named == 0) return true;
  const int64_t idx = int64_t{paramRound32(v)} - paramRound32(info.minimum(i));
  return idx >= 0 && idx < named;
}

CString CAudioParamConverterEnum::valueToText(const CAudioParamInfo& info, int32_t i,
                                              const CAudioParamData*, uint32_t style,
                                              double v) const {
  const int32_t n = paramRound32(v);
  const int32_t nc = m_stateNames.count(), nd = info.stateNames.count();
  if (nc == 0 && nd == 0) return CString::fromInt(n);
  const int64_t idx = int64_t{n} - paramRound32(info.minimum(i));
  const CStringList* names = nullptr;
  const CStringList* shorts = nullptr;
  if (idx >= 0 && idx < nc) {
    names = &m_stateNames;
    shorts = &m_shortStateNames;
  } else if (idx >= 0 && idx < nd) {
    names = &info.stateNames;
    shorts = &info.shortStateNames;
  }
  if (!names) return CString(style == kStyleCompact ? "Rsv" : "Reserve");
  const int32_t k = static_cast<int32_t>(idx);
  // A description loaded from a stream may carry fewer short names than names.
  const CString& brief = k < shorts->count() ? shorts->at(k) : CString::empty();
  if (style == kStyleCompact) return brief.substring(0, 3);
  if (style == kStyleShort) return brief;
  return names->at(k);
}

}  // namespace zun
