#pragma once

// The first base of every view: ties a view of the object tree to its layout node,
// turns the placement attributes of the description into settings of that node, keeps
// the view's z-index, opacities and disabled state, and offers the invalidation calls
// every control uses. The layout itself is solved by the area and the driver, which
// report back through the CViewAreaUpdateHandler base.

#include <cstdint>

#include "CArray.h"
#include "CObject.h"
#include "CViewArea.h"
#include "CViewAreaUpdateHandler.h"

namespace zun {

class CViewBasePlacement : public CObject, public CViewAreaUpdateHandler {
public:
  CViewBasePlacement() = default;
  ~CViewBasePlacement() override;

  CError* init() override;

  virtual double getOpaqueness() { return 0.0; }
  virtual CError* setDisabled(bool disabled);

  // The attribute setters, in attribute order.
  virtual CError* attrAlignmentH(CAttrValue& value);
  virtual CError* attrAlignmentV(CAttrValue& value);
  virtual CError* attrCompactWidth(CAttrValue& value);
  virtual CError* attrCompactHeight(CAttrValue& value);
  virtual CError* attrDrawOpacity(CAttrValue& value);
  virtual CError* attrInlineAlignmentH(CAttrValue& value);
  virtual CError* attrInlineAlignmentV(CAttrValue& value);
  virtual CError* attrInnerBorder(CAttrValue& value);
  virtual CError* attrIsDisabled(CAttrValue& value);
  virtual CError* attrIsHidden(CAttrValue& value);
  virtual CError* attrIsInlineVertical(CAttrValue& value);
  virtual CError* attrIsNewInlineRow(CAttrValue& value);
  virtual CError* attrIsVisible(CAttrValue& value);
  virtual CError* attrMaxWidth(CAttrValue& value);
  virtual CError* attrMaxHeight(CAttrValue& value);
  virtual CError* attrMinRatioX(CAttrValue& value);
  virtual CError* attrMinRatioY(CAttrValue& value);
  virtual CError* attrMinWidth(CAttrValue& value);
  virtual CError* attrMinHeight(CAttrValue& value);
  virtual CError* attrOffsetX(CAttrValue& value);
  virtual CError* attrOffsetY(CAttrValue& value);
  virtual CError* attrOpacity(CAttrValue& value);
  virtual CError* attrOpaqueBorder(CAttrValue& value);
  virtual CError* attrOuterBorder(CAttrValue& value);
  virtual CError* attrPlacement(CAttrValue& value);
  virtual CError* attrRatioX(CAttrValue& value);
  virtual CError* attrRatioY(CAttrValue& value);
  virtual CError* attrScrollerWidth(CAttrValue& value);
  virtual CError* attrScrollerHeight(CAttrValue& value);
  virtual CError* attrSpread(CAttrValue& value);
  virtual CError* attrWidth(CAttrValue& value);
  virtual CError* attrHeight(CAttrValue& value);

  // Called on the root view when a view that is not dynamic becomes hidden.
  virtual CError* onViewShown(const CViewRect& rect, CViewBasePlacement* view) = 0;
  // Hover follows the pointer after a visibility change.
  virtual CError* updateMouseHover() = 0;
  // The disabled flag of this view or of an ancestor changed; the base tells the children.
  virtual CError* onDisabledChanged();

  CError* ensureLayout();
  void invalidate();
  void invalidateRect(double x, double y, double width, double height);
  void invalidateChilds();
  void setOpacity(double opacity);
  void setDrawOpacity(double opacity);
  void updateEffectiveOpacity();
  void updateEffectiveDrawOpacity();
  // The border grammar: tokens of side letters ("l", "t", "r", "b"), "*" (add instead of
  // replace) and a number; a token without sides sets all four.
  void parseBorder(const CString& text, double& left, double& top, double& right,
                   double& bottom, bool round, bool scaled);
  // The number before the last character, times 0.01 (0 when it does not parse).
  static double parsePercent(const CString& text);

  // Own flag or an ancestor's.
  bool isDisabled() const;
  CViewArea* getArea() const { return area; }

  static void registerHandlers(CClassInfo* info);

  int32_t preparationMarker = 0;
  CArray<CViewRect, 2> dirtyRects;
  double drawOpacity = 1.0;
  double effectiveDrawOpacity = 1.0;
  bool decorative = false;
  bool disabled = false;
  bool dynamic = false;
  bool fullRedrawPending = false;
  bool scrollable = false;
  double opacity = 1.0;
  double effectiveOpacity = 1.0;
  CViewBasePlacement* parentView = nullptr;
  CViewBasePlacement* rootView = nullptr;
  CViewArea* area = nullptr;
  int32_t zIndex = -1;

private:
  void computeZIndex();
  double scaleValue() const;
  CError* changeInlinePlacement(bool height);
  CError* applySize(CAttrValue& value, bool height);
  CError* applyBound(CAttrValue& value, bool height, bool max);
  bool setOpacityValue(double& own, double value);
};

}  // namespace zun
