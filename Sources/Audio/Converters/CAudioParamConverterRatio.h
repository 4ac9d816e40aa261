#pragma once

// Ratios "1:x" and "x:1" with an arctangent mapping, and times shown in a display unit
// with a magnitude-dependent precision and a linear, quadratic or logarithmic mapping.

#include "CAudioParamConverter.h"

namespace zun {

class CAudioParamConverterRatio : public CAudioParamConverter {
public:
  static CObject* create();
  CError* init() override;
  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;
  double normalizedToValue(const CAudioParamInfo& info, int32_t i, double x) const override;
  double valueToNormalized(const CAudioParamInfo& info, int32_t i, double v) const override;
  // "a:b" gives b / a, a lone "a" means "a:1". A side too large for a double makes the
  // ratio 0 or infinite (both sides: no ratio).
  static bool parseRatio(const CString& text, double& out);

private:
  uint32_t m_decimals = 0;
};

class CAudioParamConverterTime : public CAudioParamConverter {
public:
  static CObject* create();
  CError* init() override;
  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;
  double normalizedToValue(const CAudioParamInfo& info, int32_t i, double x) const override;
  double valueToNormalized(const CAudioParamInfo& info, int32_t i, double v) const override;
  double normalizedToDisplay(const CAudioParamInfo& info, int32_t i, double x) const override;
  double displayToNormalized(const CAudioParamInfo& info, int32_t i, double d) const override;

private:
  bool m_isLog = false;
  double m_scale = 0.0;
  bool m_isExact = false;
  int32_t m_isPrecise = 0;
};

}  // namespace zun
