#pragma once

// "ui:level-meter": one bar per channel (or per band in multiband display) built from
// lamps of a fixed length, or from one-pixel steps when flat. Each lamp has its own
// colour blended from three zone colours; a peak lamp and a threshold mark per bar are
// optional; in density mode the bars show a fading histogram of recent levels instead.
// Values become pixels through the axis scale of the "ruler-scale" ruler, whose ends the
// meter may write itself; dragging on the meter drags its threshold knob.
//
//   CLevelMeter.cpp       configuration, range, density intake, knob hand-over, rulers
//   CLevelMeterLamps.cpp  lamp length and count, bar widths, lamp, colour and bar images
//   CLevelMeterDraw.cpp   draw items per bar (runs of lamps, peak, threshold), paint
//
// Main thread, but draw(), which runs on paint workers and only reads the draw items.

#include <cstdint>

#include "CArray.h"
#include "CColor.h"
#include "CImageLayerData.h"
#include "CLevelMeterBase.h"
#include "CTarget.h"

namespace zun {

struct CImageDrawItem;
struct CRenderSector;
class CKnob;
class CMinMax;
class CRuler;
class CRulerScale;
class CView;

struct CLevelMeterLampColor {
  double red = 0.0, green = 0.0, blue = 0.0;
};

// One run of lamps, a peak lamp or a threshold mark, made by prepare() for draw().
struct CLevelMeterDrawItem {
  double opacity = 1.0;
  double x = 0.0, y = 0.0, width = 0.0, height = 0.0;  // region, pixels relative to the view
  int32_t imageX = 0, imageY = 0;                        // window pixels
  CImageLayerData* image = nullptr;                      // null: a plain fill
  CColorRamp* colour = nullptr;
  CImageDrawItem* prepared = nullptr;
  bool hasRegion = false;
};

class CLevelMeter : public CLevelMeterBase {
public:
  // Colour slots, in the order the meter names them.
  enum CSlot : int32_t { kPeak = 0, kPeakRed, kThreshold, kZone1, kZone2, kZone3 };
  // Relative tolerance of two doubles counted as equal.
  static constexpr double kEpsilon = 2.2204461e-16;
  // Longest lamp in pixels; a longer "lamp-size" is refused like one below a pixel.
  static constexpr double kMaxLampLength = 32767.0;
  // Lamp argument of getLampOrigin for "no lamp".
  static constexpr int32_t kNoLamp = -999;

  CLevelMeter();
  ~CLevelMeter() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;

  CError* onMouseEnter() override;
  CError* onMouseExit() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMousePressR(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* onMouseReleaseR(CAttrMap& data) override;
  CError* onMouseWheel(CAttrMap& data) override;
  CError* onMouseXButtonRelease(CAttrMap& data) override;
  // A release the window hands to another view ends the knob's drag as its own cancel.
  CError* endGesture(bool right) override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;
  void onUIParamAttach(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;
  CError* onChannelsChanged() override;
  void onChannelValue(int32_t listenerIndex, int32_t band, double time) override;
  void onChannelLevel(int32_t listenerIndex, int32_t channel, double time) override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* attrIsDensityMode(CAttrValue& value);
  virtual CError* attrIsFlat(CAttrValue& value);
  virtual CError* onMinMaxUpdate();
  virtual CError* onShowRulerChannels(CAttrMap& data);

  void setDensityMode(bool on);
  void readMinMax();
  // The scale of the "ruler-scale" ruler, or null.
  CRulerScale* rulerScaleOf();
  // The threshold knob, or null (no threshold, no "target-knob", no knob there).
  CKnob* getTargetKnob();

  // --- Lamps and images (CLevelMeterLamps.cpp) -------------------------------------------
  CError* update();
  CError* updateLamps();
  int32_t computeBarWidths(double thickness);
  CError* buildLampImage(int32_t barWidth, int32_t lampSize, int32_t variant);
  CError* updateLampColors();
  CError* buildBarImage(int32_t variant);
  int32_t getColorIndex(int32_t zeroLamp, int32_t lamp) const;
  CError* updateRulers();
  // The bar count: 1 when minimal, else listener 0's band or channel count (before its
  // first record, one bar per threshold mark).
  int32_t barCount();

  // --- Drawing (CLevelMeterDraw.cpp) -------------------------------------------------------
  struct CLampRange {
    int32_t i0 = 0;
    double w0 = 0.0;
    int32_t i1 = 0;
    double w1 = 0.0;
  };
  void prepareBars();
  void addChannelBar(int32_t bar, bool active, int32_t source, double level);
  void addLevelBar(int32_t bar, double level);
  CLampRange getLampRange(double a, double b);
  // Where bar starts across the axis: its earlier bars' widths, and absolute in window
  // pixels (less half a bar with the half-lamp margin).
  int64_t barStart(int32_t bar, bool absolute);
  void getLampOrigin(int32_t bar, int32_t lamp, bool absolute, double& x, double& y);
  void addBarSegment(int32_t bar, int32_t from, int32_t to, double fill);
  void addPeakItem(int32_t bar, double peak);
  void addThresholdItem(int32_t bar);
  void addDensityRuns(int32_t bar, const CArray<double>& densities);
  void freeDrawItems();

  // --- State (read by the tests) ------------------------------------------------------------
  CArray<double> channelTimeSteps;
  CArray<double> channelTimes;
  CArray<double> channelDensityLevels;
  CPtrList<CArray<double>> densityHistograms;
  CPtrList<CLevelMeterDrawItem> drawItems;
  CArray<int32_t> itemRegions;
  bool isLampsFromStart = false;
  bool isDensityMode = false;
  bool isLeftDragged = false;
  bool isRightDragged = false;
  bool isFlat = false;
  bool isHalfLampMargin = false;
  bool isMinimal = false;
  bool isRangeValid = false;
  bool isMirroredZones = false;
  bool isPeakShown = false;
  bool isUpdateRulerScale = false;
  bool isVertical = false;
  int32_t lampOffset = 0;
  CImageLayerData* lampImages[2] = {nullptr, nullptr};
  CArray<uint32_t> barExtraPixels;
  CImageLayerData* barImages[2] = {nullptr, nullptr};
  int32_t lampImageWidth = 0;
  int32_t lampImageHeight = 0;
  double paletteStamp = 0.0;
  CTarget<CMinMax*> minMax;
  double rangeMin = 0.0;
  double rangeSpan = -1.0;
  double zeroPos = 0.0;
  double zoneRedPos = 0.0;
  double zoneYellowPos = 0.0;
  int32_t lampCount = 1;
  double peakTime = 1.0;
  int32_t partialLampSize = 0;
  CTarget<CRuler*> rulerChannels;
  CTarget<CRuler*> rulerCorrFreqs;
  double rulerLabelSize = 0.0;
  CTarget<CRuler*> rulerScale;
  CColorRamp tintRamp;
  CUIParam* peakTimeParam = nullptr;
  CUIParam* zoneRedParam = nullptr;
  CUIParam* zoneYellowParam = nullptr;
  double zoneRed = 0.0;
  double zoneYellow = 0.0;

private:
  CArray<CLevelMeterLampColor> lampColors;
  // A reset call: every per-channel density array and histogram dropped, then a redraw.
  void resetDensity();
  void addDensity(int32_t channel, bool active, double level);
  void updateChannelTime(int32_t channel, double time);
  void resetAllLevels();
  void replaceImages();
  CError* handToKnob(const char* event, CAttrMap* data, bool addKeys, bool addInverse);
  void moveCursorToThreshold();
  // Density decay time: a time that is not a positive number counts as kMinPeakTime.
  double effectivePeakTime() const;
  // Pixel rectangle of the view in the window.
  CViewRect viewPixels() const;
};

}  // namespace zun
