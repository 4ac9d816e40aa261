#pragma once

// The value-to-pixel mapping of one axis and the ticks and labels laid out along it.
// A ruler owns one, writes its settings, calls rebuild from its layout and draws what it
// produces; the level meter maps its values through getPosition of its ruler's scale so
// that bars and marks stand where the labels stand. UI thread only; getPosition only
// reads the settings.
//
// Modes, chosen in this order by rebuild: nothing (both bounds zero), one label (equal
// end coordinates), evenly divided labels refined by halving (lineCount >= 2), one label
// per title (isLabelsLinear), stepped ticks and labels (linear, logarithmic, power curve,
// mirrored waveform).

#include <cstdint>

#include "CArray.h"
#include "CString.h"
#include "CTarget.h"

namespace zun {

class CUIParam;
class CValueList;

struct CRulerLabel {
  double position = 0.0;  // absolute coordinate
  CString text;
};

struct CRulerTick {
  double position = 0.0;  // absolute coordinate
  uint8_t isFine = 0;
};

// One candidate step set: index 0 fine, 1 medium, 2 coarse. A percentage step is kept as
// a fraction of the range and turned into step[k] on every rebuild.
struct CRulerStepping {
  uint8_t isPercent[3] = {0, 0, 0};
  double step[3] = {0.0, 0.0, 0.0};
  double percent[3] = {0.0, 0.0, 0.0};
};

class CRulerScale {
public:
  // Tick layers: 3 edge and zero ticks of a linear axis, 2 coarse, 1 medium (and every
  // tick of a logarithmic axis), 0 fine; line-count mode uses 1 and 0.
  static constexpr int32_t kLayerCount = 4;
  // Line-count mode refines at most this many times (a visible window that holds no
  // position of the axis would otherwise never end).
  static constexpr int32_t kMaxLineCountPasses = 32;

  CRulerScale() = default;
  CRulerScale(const CRulerScale&) = delete;
  CRulerScale& operator=(const CRulerScale&) = delete;

  // Coordinate of value (absolute) or its distance from the base coordinate (relative).
  double getPosition(double value, bool isInverted, bool isAbsolute) const;
  void rebuild(bool isVertical);
  CString getLabelText(double value);
  // The text of a label: an item of list (chosen by where value lies in min..max), or
  // value through format ("%g" when format is not one floating conversion), kilo-scaled
  // on a logarithmic axis.
  static CString formatLabel(bool isLog, const CString& format, CValueList* list, double value,
                             double min, double max);

  // Normalised position of a value, optionally through the power curve.
  double normalized(double value, bool withCurve) const;

  // --- Settings written by the owner -------------------------------------------------
  double maxPos = 0.0;
  double minPos = 0.0;
  uint8_t isHideOverlappingLabels = 1;
  uint8_t isLabelsLinear = 0;
  uint8_t isLog = 0;
  uint8_t isWaveform = 0;
  CString labelFormat;
  double labelSize = 0.0;
  int32_t lineCount = 0;
  CUIParam* lineCountParam = nullptr;  // not owned
  CUIParam* scaleParam = nullptr;      // not owned
  CArray<CRulerStepping, 2> steppings;
  double minLabelPitch = 0.0;
  double scalePower = 1.0;
  CTarget<CValueList*> titles;
  double minValue = 0.0;
  double maxValue = 1.0;
  double visibleFrom = 0.0;
  double visibleTo = 0.0;
  double visualScale = 1.0;

  // --- Results of rebuild ------------------------------------------------------------
  CArray<CRulerTick, 4> tickLayers[kLayerCount];
  CPtrList<CRulerLabel> labels;
  CArray<double> labelValues;
  double lowPos = 0.0;
  double span = 0.0;

private:
  void addEdgeLabels();
  void addSteppedTicks(bool isCoarse, bool isFine, bool isVertical, int32_t steppingIndex);
  void mergeEqualLabels(int32_t firstIndex);
  void addEvenLabels(bool isFirstPass, double startT, double stepT);
  void addTitleLabels();

  void clearResults();
  void addLabel(double position, const CString& text);
  void addValueLabel(double position, double value);
  // The signed length of the axis from lowPos: (minPos - maxPos), halved on a waveform.
  double axisLength() const;
  double curved(double t) const;
  double offsetOf(double t) const;
  bool isRangeValid() const;
  // Offsets of the minimum, the maximum and the value zero (-1e20 outside the range).
  double minOffset() const;
  double maxOffset() const;
  double zeroOffset() const;
  CValueList* resolvedTitles();
};

}  // namespace zun
