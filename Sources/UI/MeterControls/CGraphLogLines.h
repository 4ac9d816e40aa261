#pragma once

// "ui:graph-log-lines": a decorative grid of one-pixel lines over a graph. Vertical lines
// come from a ruler's hairlines ("ruler-freq") or from a range ("min-max-freq", the
// 1..9 pattern of five decades); horizontal lines from a ruler ("ruler-gain") or from a
// range divided by "gain-step". A ruler that resolves wins over the range of its axis.
// Positions are recomputed on "lines-update" (sent by the rulers and ranges it listens
// to), rectangles on layout changes, both at the next prepare. Editor thread, except draw
// (paint workers; reads the visible regions and the line colour only).

#include <cstdint>

#include "CArray.h"
#include "CTarget.h"
#include "CView.h"

namespace zun {

class CMinMax;
class CRuler;
struct CColorRamp;

class CGraphLogLines : public CView {
public:
  CGraphLogLines() = default;
  ~CGraphLogLines() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  virtual CError* onLinesUpdate();

  // View-relative positions along x (frequency) and y (gain), as the last prepare
  // computed them.
  const CArray<double>& frequencyPositions() const { return m_freqPositions; }
  const CArray<double>& gainPositions() const { return m_gainPositions; }
  // Region indices of the lines painted, frequency lines first.
  const CArray<int32_t>& visibleRegions() const { return m_visible; }

private:
  void computePositions();
  void rebuildRegions();

  CArray<int32_t> m_lineRegions;
  const CColorRamp* m_lineColor = nullptr;
  double m_gainStep = 0.0;
  bool m_hideBorderLines = false;
  CArray<int32_t> m_visible;
  CArray<double> m_freqPositions;
  CArray<double> m_gainPositions;
  CTarget<CMinMax*> m_minMaxFreq;
  CTarget<CMinMax*> m_minMaxGain;
  CTarget<CRuler*> m_rulerFreq;
  CTarget<CRuler*> m_rulerGain;
  uint8_t m_regionsDirty = 1;
  uint8_t m_positionsDirty = 1;
};

}  // namespace zun
