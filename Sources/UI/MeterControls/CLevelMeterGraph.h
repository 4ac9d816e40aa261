#pragma once

// "ui:level-meter-graph": the real-time transient graph. Its level-meter listeners hand it
// one level and peak per moment; it maps them through a "min-max" range, keeps them per
// listener in a time-keyed history, scrolls the last "graph-period" seconds from right
// (newest, delayed by "graph-period-shift") to left with grid lines every half second,
// optionally filled, or as a mirrored envelope in waveform mode. It writes the time
// titles of a labels-linear ruler and the gain and time under the mouse into two readouts.
// Editor thread, except draw (paint workers; reads what prepare built).

#include <cstdint>

#include "CArray.h"
#include "CGraphFill.h"
#include "CLevelMeterBase.h"
#include "CMap.h"
#include "CTarget.h"

namespace zun {

class CBrush;
class CMinMax;
class CValueList;
struct CColorRamp;

struct CLevelMeterGraphPoint {
  int32_t channel = 0;
  double levelPos = 0.0;  // normalised: 0 the range's minimum, 1 its maximum
  double peakPos = 0.0;
};

struct CLevelMeterGraphHistory {
  int32_t width = 0;  // whole pixels at the last build
  double period = 0.001;
  double shift = 0.0;
  double phase = 0.0;
  double pxPerSec = 0.0;
  double left = 0.0, top = 0.0, height = 0.0;
  CMap<double, CArray<CLevelMeterGraphPoint, 2>> points;
  CArray<CGraphPoint, 4> fillEdges[2];
  CArray<CGraphPoint, 4> lines[2];
  CGraphFill items[3];
  int32_t itemCount = 0;
};

class CLevelMeterGraph : public CLevelMeterBase {
public:
  CLevelMeterGraph() = default;
  ~CLevelMeterGraph() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* onMouseExit() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  // --- Own operations (in slot order) -------------------------------------------------
  void onChannelLevel(int32_t listenerIndex, int32_t channel, double time) override;
  void onChannelLevelPair(int32_t listenerIndex, int32_t channel, double time, double level,
                          double peak) override;
  virtual CError* attrFillMode(CAttrValue& value);
  virtual CError* attrGraphPeriod(CAttrValue& value);
  virtual CError* attrGraphPeriodShift(CAttrValue& value);
  virtual CError* onMinMaxUpdate();
  virtual CError* onUpdateTimer();

  // Normalised position of a value through the range (no clamping); 0 without a range.
  double normalizedPosition(double value);
  // The time titles of a period: "0.0", "-0.5", ... down to -period.
  static void timeTitles(double period, CStringList& out);
  // The graphs' brushes by width, shared by every graph of the process: made by the
  // start-up (or else by the first paint) and released at unload.
  static void makeBrushCache();
  static void releaseBrushCache();
  static bool hasBrushCache();

  CArray<double> lastKeys;
  double brushSize = 0.0;
  const CBrush* brush = nullptr;
  const CColorRamp* gridColor = nullptr;
  const CColorRamp* graphColor = nullptr;
  const CColorRamp* graph2Color = nullptr;
  CTarget<CObject*> exportGain;
  CTarget<CObject*> exportTime;
  int32_t fillMode = 0;
  double graphPeriod = 0.0;
  double graphPeriodShift = 0.0;
  uint8_t isUpdating = 0;
  double lastDataTime = 0.0;
  uint8_t isWaveform = 0;
  CTarget<CMinMax*> minMax;
  CTarget<CValueList*> timelineValues;
  double displayTime = 0.0;
  double timeOffset = 0.0;
  CPtrList<CLevelMeterGraphHistory> histories;

private:
  CError* writeTimeTitles();
  void addPoint(int32_t listenerIndex, int32_t channel, double time, double levelPos,
                double peakPos);
  void clearHistory(int32_t listenerIndex);
  void buildHistory(CLevelMeterGraphHistory& h, const CColorRamp* colour);
  bool hasUsablePeriod() const;
};

}  // namespace zun
