#pragma once

// "ui:knob": the rotary control. Shows one element of one UI parameter as layered images
// of its image set and hands drags, wheel notches and double clicks to its drag engine
// (the child ".ui-param-controller"). Linked knobs follow a drag with ctrl or the right
// button; alt edits every active audio group through the multi-change display. A hover
// glow ramps over 0.15 s on the window's per-frame "render"; a value-label pop-up
// ("knob-labels-tag") shows while the knob or its readout is hovered.
//
//   CKnob.cpp          binding, snapshots of values, "adjust-value", glow, pop-up
//   CKnobDraw.cpp      layout (geometry, zero mark, style and ranges) and the image layers
//   CKnobGestures.cpp  hit test, linear and radial drags, wheel, linked knobs
//
// Everything but draw runs on the editor's main thread; draw only reads the layers the
// last prepare left.

#include <cstdint>

#include "CArray.h"
#include "CColor.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace zun {

class CColorSwatch;
class CGlobalSettings;
class CKnobLabels;
class CMultiChangeDisplay;
class CUIParam;
class CUIParamController;
class CValueList;

// Display values of one element per group, captured when a drag or a link starts.
struct CKnobValues {
  CArray<int32_t> groups;  // distinct groups touched, first seen first
  CArray<int32_t> entryGroups;
  CArray<double> entryValues;
  void clear() {
    groups.clear();
    entryGroups.clear();
    entryValues.clear();
  }
};

class CKnob : public CView, public CUIParamUpdateHandler {
public:
  enum CStyle { kStyleNone = 0, kStyleStrip = 1, kStyleLayered = 2, kStyleTeeth = 4 };
  enum CDragMode { kNoDrag = 0, kLinear = 1, kRadial = 2 };
  // The named image ranges, in this order.
  enum CRangeSlot {
    kBase, kIndicator, kLed, kColor, kColorHover, kHairlines, kHairlineZero,
    kKnobPointer, kKnobLight, kKnobTeeth, kKnobStatic, kKnobStaticColor, kRangeCount
  };
  struct CRangePair {
    int32_t first = 0;
    int32_t last = -1;
  };
  // One prepared image layer and where it goes (window pixels).
  struct CLayerEntry {
    int32_t x = 0, y = 0;
    CImageDrawItem* item = nullptr;
    int32_t image = -1;
    int32_t layer = 0;
    double opacity = 1.0;
  };
  static constexpr double kGlowSeconds = 0.15;

  CKnob();
  ~CKnob() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;

  // --- Gestures (CKnobGestures.cpp) ------------------------------------------------------
  CError* onMouseEnter() override;
  CError* onMouseExit() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMousePressR(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* onMouseReleaseR(CAttrMap& data) override;
  CError* onMouseWheel(CAttrMap& data) override;
  // A release the window hands to another view ends the drag as the release would.
  CError* endGesture(bool right) override;

  // --- Drawing (CKnobDraw.cpp) -------------------------------------------------------------
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  bool prepare() override;
  void draw(CRenderSector& sector) override;

  // --- Parameter binding ----------------------------------------------------------------
  void onUIParamAttach(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  // --- Handlers -----------------------------------------------------------------------------
  virtual CError* attrElement(CAttrValue& value);
  virtual CError* onAdjustValue(CAttrMap& data);
  virtual CError* onKnobLabelValuesChange();
  virtual CError* onReadoutEnter();
  virtual CError* onReadoutExit();
  virtual CError* onWindowRender();

  // --- Shared by the three parts and by linked knobs --------------------------------------
  void captureValues(CKnobValues& values, bool singleGroupOnly);
  void applyValues(const CKnobValues& values, bool continuing);
  void updateGlow();
  CError* updateKnobLabels();
  CError* updateDisabledState();
  void startDrag(bool inner, bool dbl, bool alt, CKnob* leader, bool fromMeter, bool meterVertical,
                 double x, double y);
  void stopDrag();
  void applyDragDelta(double delta);
  CError* showMultiChange(bool show);
  CError* updateMultiChange();
  void buildLinkedKnobs();
  double getDragDelta();
  // The value 0..1 a pointer angle gives between "zone-start" and "zone-end".
  double radialValue(double x, double y) const;
  // The knob's images by name: (0, -1) without a set or for a name it lacks; an empty
  // name stands for the range of the active view state or "image-set-range".
  CRangePair findImageRange(const CString& name);

  // --- State (read by tests and by the meter that forwards its pointer) -------------------
  CUIParam* uiParam = nullptr;
  CUIParamController* controller = nullptr;
  int32_t element = -1;
  double value = -1.0;
  double centerX = 0.0, centerY = 0.0;
  double innerRadius = 0.0, outerRadius = 0.0;
  double zoneStart = 0.0, zoneEnd = 0.0;
  int32_t colorIndex = 0;
  bool isLinkInversed = false;
  bool isKnobLabels = false;
  bool isUseKnobPointerColor = false;
  double centerPxX = 0.0, centerPxY = 0.0;
  double innerRadiusPx = 0.0, outerRadiusPx = 0.0;
  int32_t dragMode = kNoDrag;
  CKnobValues snapshot;
  bool hover = false;
  bool readoutHover = false;
  double glowLevel = 0.0;
  double glowStart = -1.0;
  bool glowTarget = false;
  bool glowAnimating = false;
  bool renderSubscribed = false;
  CKnobLabels* labels = nullptr;
  bool labelsShown = false;
  bool ctrlAtPress = false;
  double areaAtPressX = 0.0, areaAtPressY = 0.0;
  bool followersActive = false;
  bool lastMeterInvert = false;

  int32_t imageOriginX = 0, imageOriginY = 0;
  int32_t zeroPointX = 0, zeroPointY = 0;
  int32_t knobStyle = kStyleNone;
  CRangePair imageRanges[kRangeCount];
  CArray<CLayerEntry> drawList;
  CColorRamp pointerRamp;
  int32_t pointerColorVersion = -1;

  CTarget<CColorSwatch*> colorSwatch;
  CTarget<CGlobalSettings*> globalSettings;
  CTarget<CView*> labelMin;
  CTarget<CView*> labelMax;
  CTarget<CValueList*> labelValues;
  CTarget<CMultiChangeDisplay*> multiChangeDisplay;
  CPtrList<CTarget<CKnob*>> linkedKnobs;

private:
  void setFollowersActive(bool on, double x, double y, bool resetOnStart, bool multi);
  CError* pressAt(CAttrMap& data, bool alwaysFollow);
  void updateRenderSubscription();
  void nameColorSlots();
  // One image layer onto the draw list (nothing for a missing image or layer).
  void addImage(int32_t image, int32_t layer, int32_t x, int32_t y, double opacity = 1.0);
  void addImage(int32_t image, int32_t layer) { addImage(image, layer, imageOriginX, imageOriginY); }
  void preparePointerColor();
  // The range of the active view state, else "image-set-range".
  CString activeRangeName() const;
  // The first image of that range (0 for none).
  int32_t rangeOffset();
  CString m_renderWindow;
};

}  // namespace zun
