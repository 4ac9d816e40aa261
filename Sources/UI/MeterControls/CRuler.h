#pragma once

// "ui:ruler": the axis ruler beside a ruled view (typically a level meter). It feeds its
// axis scale from a "min-max" range and its own attributes, draws hairlines along the
// ruled view's edge and puts the label texts into a ruler area as caption records (or
// into label readouts made from a run-time template), shows the minimum and maximum
// readouts while hovered, and may write the routed channel names into its hint.
//
//   CRuler.cpp        start-up, attributes, stepping text, hint, hover, parameter updates
//   CRulerLayout.cpp  the layout pass (hairlines, label boxes, readouts) and the drawing
//
// Editor thread, except draw (paint workers; reads the hairline points, lengths, colour
// and placement only).

#include <cstdint>

#include "CArray.h"
#include "CRulerScale.h"
#include "CStringList.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace zun {

class CFontObject;
class CMinMax;
class CRulerArea;
class CUpdateTimer;
class CValueList;
struct CColorRamp;

class CRuler : public CView, public CUIParamUpdateHandler {
public:
  CRuler() = default;
  ~CRuler() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* onMouseEnter() override;
  CError* onMouseExit() override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  // --- Attributes and events (in slot order) -----------------------------------------
  virtual CError* attrFontName(CAttrValue& value);
  virtual CError* attrLabelFormat(CAttrValue& value);
  virtual CError* attrLabelShift(CAttrValue& value);
  virtual CError* attrLabelSize(CAttrValue& value);
  virtual CError* attrMinMax(CAttrValue& value);
  virtual CError* attrRulerStepping(CAttrValue& value);
  virtual CError* onHoverUpdateTimer();
  virtual CError* onReadoutEditboxShown();
  virtual CError* onReadoutEditboxHidden();
  virtual CError* onTitlesUpdate();
  virtual CError* updateHint();
  virtual CError* onUpdateRuler();
  CError* onUIParamUpdate(const CUIParamUpdate& update) override;

  // The layout pass; see CRulerLayout.cpp.
  CError* layoutRuler();
  // Every hairline position that is not fine, layer by layer (window coordinates along
  // the axis).
  void getHairlinePositions(CArray<double>& out) const;
  // Marks the ruler's area for the next layout pass.
  void requestLayout();

  // Hairline start points: x in the low 32 bits, y in the high 32 bits, both signed.
  static uint64_t packPoint(int32_t x, int32_t y) {
    return uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32);
  }
  static int32_t pointX(uint64_t p) { return int32_t(uint32_t(p & 0xFFFFFFFFu)); }
  static int32_t pointY(uint64_t p) { return int32_t(uint32_t(p >> 32)); }

  // The two ends of one hairline from its start point on the ruled view's edge, for a
  // ruler on side (CViewArea::kTop .. kRight): length len, longest length full and gap g
  // in pixels; outside hairlines end on one outer line, inward ones start at the gap.
  static void hairlineEnds(uint32_t side, int32_t px, int32_t py, int32_t len, int32_t full,
                           int32_t g, bool inward, int32_t ends[4]);

  // Parses "fine/medium/coarse ..." ("a/b" stands for a/a/b; "5%" is a share of the
  // range); false (and an empty list) for a group of other than two or three numbers.
  static bool parseStepping(const CString& text, CArray<CRulerStepping, 2>& out);
  // Four numbers separated by spaces, each rounded half away from zero; false otherwise.
  static bool parseHairlineLengths(const CString& text, CArray<int32_t, 4>& out);

  CTarget<CValueList*> routingLabels;
  const CColorRamp* hairlineColor = nullptr;
  CArray<double, 8> hairlinePositions[CRulerScale::kLayerCount];
  CArray<int32_t, 4> hairlineLengths;
  CString hintTemplate;
  CTarget<CUpdateTimer*> hoverTimer;
  uint8_t isExtentsGiven = 0;
  uint8_t isExportChannelsToHint = 0;
  uint8_t isHairlineInward = 0;
  uint8_t isLabelReadout = 0;
  uint8_t isMaxed = 0;
  uint8_t isShowHairlines = 0;
  uint8_t isEditboxShown = 0;
  uint8_t isHovered = 0;
  uint8_t isShowLabels = 0;
  uint8_t isUseInChannelLabels = 0;
  uint8_t isVertical = 1;
  CTarget<CRulerArea*> labelArea;
  CFontObject* font = nullptr;
  CString labelReadoutTag;
  double labelShift = 0.0;
  int32_t labelTextAlign = 0;
  CStringList labelTitles;
  double maxedReadoutHoverThreshold = 0.0;
  double maxedReadoutOffsetInside = 0.0;
  double maxedReadoutOffsetMax = 0.0;
  double maxedReadoutOffsetMin = 0.0;
  double maxedReadoutWidthIncr = 0.0;
  CTarget<CMinMax*> minMax;
  CTarget<CView*> readoutMax;
  CTarget<CView*> readoutMaxTitle;
  CTarget<CView*> readoutMin;
  CTarget<CView*> readoutMinTitle;
  CArray<CView*, 8> labelReadouts;
  CTarget<CView*> ruledView;
  CRulerScale scale;
  double rulerSize = 0.0;
  int32_t rulerScaleIndex = -1;
  int32_t rulerSteppingIndex = -1;
  // The placement side as the last layout saw it (CViewArea::kTop .. kRight).
  uint32_t side = 0;

private:
  CArray<uint64_t, 8> hairlinePoints[CRulerScale::kLayerCount];
  CError* layoutLabels(double fx, double fy, double fw, double fh, double x, double y, double w,
                       double h, double s);
  bool chooseShortTitles(double bw, double s);
};

}  // namespace zun
