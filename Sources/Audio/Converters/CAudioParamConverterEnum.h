#pragma once

// Whole-number values: the rounding mapping, and named states shown in a full, short or
// three-letter form, read from names, numbers or (for booleans) truth words.

#include "CAudioParamConverter.h"
#include "CStringList.h"

namespace zun {

class CClassInfo;

class CAudioParamConverterRound : public CAudioParamConverter {
public:
  double normalizedToValue(const CAudioParamInfo& info, int32_t i, double x) const override;
  double valueToNormalized(const CAudioParamInfo& info, int32_t i, double v) const override;
};

class CAudioParamConverterEnum : public CAudioParamConverterRound {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  double textToValue(const CAudioParamInfo& info, int32_t i, const CString& text,
                     bool* ok) const override;
  double textToValueUnclamped(const CAudioParamInfo& info, int32_t i, const CString& text,
                              bool* ok) const override;
  CString valueToText(const CAudioParamInfo& info, int32_t i, const CAudioParamData* items,
                      uint32_t style, double v) const override;
  // With names, only a named value: a number typed past the names (which would clamp to
  // a slot shown as "Reserve") is refused.
  bool typedValueTaken(const CAudioParamInfo& info, int32_t i, double v) const override;
  virtual CError* setIsBoolean(CAttrValue* value);
  virtual CError* setStateNames(CAttrValue* value);

  bool findStateIndex(const CString& text, const CAudioParamInfo& info, int32_t base,
                      int32_t& out) const;
  bool isBoolean() const { return m_isBoolean; }
  const CStringList& stateNames() const { return m_stateNames; }
  const CStringList& shortStateNames() const { return m_shortStateNames; }

private:
  bool m_isBoolean = false;
  CStringList m_stateNames;
  CStringList m_shortStateNames;
};

}  // namespace zun
