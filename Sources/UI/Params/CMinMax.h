#pragma once

// "ui:min-max": one display range shared by meters, graphs and rulers: minimum, maximum
// (display units), a logarithmic flag and a scale power. The bounds come from the
// attributes "min" and "max", or from attached UI parameters: the whole range of
// "ui-param-param-min-max", else the current values of "ui-param-min" and "ui-param-max"
// ([0, 0] while they are inactive). Every change sends "min-max-update". Editor thread only.

#include "CObject.h"
#include "CUIParamUpdateHandler.h"

namespace zun {

class CMinMax : public CObject, public CUIParamUpdateHandler {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;

  // --- Own operations (in slot order) ------------------------------------------------------
  void onUIParamAttach(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;
  virtual CError* attrMin(CAttrValue& value);
  virtual CError* attrMax(CAttrValue& value);
  virtual CError* attrScalePower(CAttrValue& value);

  bool isLog() const { return m_log; }
  double minimum() const { return m_min; }
  double maximum() const { return m_max; }
  double scalePower() const { return m_scalePower; }

  // Whether two values count as equal (relative to their size).
  static bool isSame(double a, double b);

private:
  CError* updateMinMax();
  CError* setField(double& field, CAttrValue& value);
  void setActive(CUIParam* param, bool active);

  bool m_log = false;
  double m_min = 0.0;
  double m_max = 0.0;
  double m_scalePower = 0.0;
  CUIParam* m_minParam = nullptr;
  CUIParam* m_maxParam = nullptr;
  CUIParam* m_rangeParam = nullptr;
  bool m_minActive = false;
  bool m_maxActive = false;
  bool m_rangeActive = false;
};

}  // namespace zun
