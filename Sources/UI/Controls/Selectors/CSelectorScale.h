#pragma once

// "ui:selector-scale": chooses the editor's visual scale. A drop-down button inside it
// ("dropdown-button-path") shows the stored scale as a percentage and lists the entries
// "title;factor" of its value list ".ui-scale-titles"; a choice ("select-scale") stores
// the factor with four decimals in the shared attribute "shared-attribute", and, when the
// editor root's "VisualScale" is 0, rebuilds every open window at the new scale.

#include "CTarget.h"
#include "CView.h"

namespace zun {

class CButton;
class CSharedAttribute;

class CSelectorScale : public CView {
public:
  CSelectorScale() = default;
  ~CSelectorScale() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* attrScale(CAttrValue& value);
  virtual CError* attrScale2(CAttrValue& value);
  virtual CError* attrScaleUsesr(CAttrValue& value);
  virtual CError* onSelectScale(CAttrMap& data);

  CError* updateTitle();
  // Stores s and rescales the open windows; a scale that is not a finite number above 0
  // is refused with a log line and nothing stored or announced.
  CError* applyScale(double s);
  // "125%" for 1.25 (rounded half away from zero); a value that is no finite number
  // counts as 0.
  static CString percentTitle(double scale);

  CTarget<CButton*> dropdownButton;
  CTarget<CSharedAttribute*> scaleStore;
  CTarget<CSharedAttribute*> scaleStore2;
  // Whether the second scale is in use; nothing sets it yet.
  bool useSecondScale = false;

private:
  CError* announceToWindows(int32_t mode);
};

}  // namespace zun
