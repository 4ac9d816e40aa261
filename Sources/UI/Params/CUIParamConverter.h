#pragma once

// "ui:ui-param-converter": copies the value of its UI-parameter children, plus "incr",
// into the attribute "attr" of the object at "target". "is-integer" writes the value
// rounded half away from zero as an integer; with "is-ignore-negative" a negative
// integer is not written. The two flags are read once at init, the rest at each change.

#include "CObject.h"
#include "CUIParamUpdateHandler.h"

namespace zun {

class CUIParamConverter : public CObject, public CUIParamUpdateHandler {
public:
  static CObject* create();

  CError* init() override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

private:
  bool m_ignoreNegative = false;
  bool m_integer = false;
};

}  // namespace zun
