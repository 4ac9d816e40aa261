#pragma once

// Logarithmic mapping between the normalised position and the value, with an optional
// power curve and an optional split of the range at the value 1.0; frequency texts in
// hertz with a kilo suffix, and decibel texts for linear gain factors.

#include "CAudioParamConverter.h"

namespace zun {

class CAudioParamConverterLog : public CAudioParamConverter {
public:
  CError* init() override;
  double normalizedToValue(const CAudioParamInfo& info, int32_t i, double x) const override;
  double valueToNormalized(const CAudioParamInfo& info, int32_t i, double v) const override;

protected:
  bool isPowerOne() const;

  double m_scalePower = 1.0;
  double m_scaleThreshold = -1.0;
};

class CAudioParamConverterFreq : public CAudioParamConverterLog {
public:
  static CObject* create();
  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;
  static CString formatValue(uint32_t style, double v);
};

class CAudioParamConverterGain : public CAudioParamConverterLog {
public:
  static constexpr double kDbPerNeper = 8.685889638065037;

  static CObject* create();
  CError* init() override;
  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;
  double normalizedToDisplay(const CAudioParamInfo& info, int32_t i, double x) const override;
  double displayToNormalized(const CAudioParamInfo& info, int32_t i, double d) const override;

private:
  uint32_t m_decimals = 0;
};

}  // namespace zun
