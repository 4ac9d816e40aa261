#pragma once

// Value converters: one object per kind of value, shared by every parameter that names
// it. Each operation takes the parameter's description and the index of the value
// within an element, and reads the limits, state names and switches from there.
// Text styles: 1 compact, 2 short, 3 precise, anything else regular.

#include <cstdint>

#include "CAudioParamData.h"
#include "CAudioParamInfo.h"
#include "CObject.h"
#include "CString.h"

namespace zun {

class CAudioParamConverter : public CObject {
public:
  enum : uint32_t { kStyleRegular = 0, kStyleCompact = 1, kStyleShort = 2, kStylePrecise = 3 };

  CError* initChilds() override;

  virtual double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                             bool* ok) const = 0;
  virtual double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                                      bool* ok) const = 0;
  virtual CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                              uint32_t style, double v) const = 0;
  virtual double normalizedToValue(const CAudioParamInfo& info, int32_t i, double x) const;
  virtual double valueToNormalized(const CAudioParamInfo& info, int32_t i, double v) const;
  virtual double normalizedToDisplay(const CAudioParamInfo& info, int32_t i, double x) const;
  virtual double displayToNormalized(const CAudioParamInfo& info, int32_t i, double d) const;

  // textToValue, and when that fails, a number followed by this converter's label
  // (any case, spaces between them allowed) read as the number alone: "+9 dB", "125ms".
  // Blanks around the whole text are ignored. What a person types (in a host or an
  // editor) comes through here, so a value typedValueTaken refuses fails too.
  double textWithUnitToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                             bool* ok) const;
  // Whether a typed text may give the value v: every value, unless the converter
  // has values that are no setting.
  virtual bool typedValueTaken(const CAudioParamInfo& info, int32_t i, double v) const;

  const CString& label() const { return m_label; }
  bool isDiscrete() const { return m_isDiscrete; }

  // Shared rules of all converters.
  // Into the limits of value i, taken in either order; NaN passes.
  static double clamp(const CAudioParamInfo& info, int32_t i, double v);
  // A number text, blanks around it ignored; a text that is no finite number sets ok false.
  static double parse(const CString& text, bool* ok);
  // A typed number, blanks around it ignored: one too large for a double reads as the
  // infinity of its sign, so that clamping takes it to the nearest end; "-0" reads as 0.
  static double parseTyped(const CString& text, bool* ok);
  // r / 10^decimals with that many decimals; integer text for 0 decimals.
  static CString fixed(int64_t r, int32_t decimals);
  // v with that many decimals, rounded half away from zero.
  static CString number(double v, int32_t decimals);
  // v when finite, else fallback (or 0 when that is not finite either).
  static double finiteOr(double v, double fallback);

protected:
  // Reads the "decimals" attribute (0 to 10); a value out of range
  // gives the record with the class's own message (%1 the attribute as written).
  CError* readDecimals(uint32_t* decimals, const char* message);

  CString m_label;
  bool m_isDiscrete = false;
};

// Bandwidth in octaves: quadratic mapping.
class CAudioParamConverterBW : public CAudioParamConverter {
public:
  static CObject* create();
  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;
  double normalizedToValue(const CAudioParamInfo& info, int32_t i, double x) const override;
  double valueToNormalized(const CAudioParamInfo& info, int32_t i, double v) const override;
};

// A fraction shown as a percentage.
class CAudioParamConverterPercent : public CAudioParamConverter {
public:
  static CObject* create();
  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;
  double normalizedToDisplay(const CAudioParamInfo& info, int32_t i, double x) const override;
  double displayToNormalized(const CAudioParamInfo& info, int32_t i, double d) const override;
};

// A plain number with a fixed count of decimals.
class CAudioParamConverterReal : public CAudioParamConverter {
public:
  static CObject* create();
  CError* init() override;
  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;

private:
  uint32_t m_decimals = 0;
};

// Text parameters: the value is the id of a text item.
class CAudioParamConverterText : public CAudioParamConverter {
public:
  static CObject* create();
  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;
};

}  // namespace zun
