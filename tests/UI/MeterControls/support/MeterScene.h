#pragma once

// A level meter at the top left of a paintable window of 120 x 120 units: a palette with the meter's colour slots, a range
// ("ui.range"), the ruler whose scale the meter maps through ("ui.main.scale"), the
// meter ("ui.main.meter") with one listener whose channels the test fills by hand, and,
// with a threshold, the threshold knob ("ui.main.knob.knob-base", drag step 0.05 per
// point) whose drag engine edits the meter's threshold parameter and which notes the
// gestures the meter hands it.

#include <string>
#include <utility>
#include <vector>

#include "CKnob.h"
#include "CLevelMeter.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CRuler.h"
#include "CUIParam.h"
#include "NSWindow.h"
#include "support/ScenePicture.h"
#include "support/ViewPaintSupport.h"

namespace zun::test {

using MeterAttrs = std::vector<std::pair<const char*, std::string>>;

struct CMeterSetup {
  double width = 100, height = 100;  // of the meter, layout units
  double rangeMin = -60, rangeMax = 6;
  int32_t channels = 2;
  // With a threshold parameter (simple, over the range) and the threshold knob.
  bool threshold = false;
  double thresholdValue = -12;
  bool withRange = true;
  bool withRuler = true;
  MeterAttrs attrs;  // more meter attributes
  // Tones (hex) given to the scene's colours after its own: {"Back", "0000ff"} and so on.
  std::vector<std::pair<const char*, const char*>> tones;
  // More UI parameters of the meter by name: simple values on -100 .. 100.
  std::vector<std::pair<std::string, double>> params;
};

class CMeterScene : public CPaintTree {
public:
  explicit CMeterScene(const CMeterSetup& setup);

  // Channel c gets a level and a peak (dB) and counts as active.
  void level(int32_t c, double levelDb, double peakDb);
  // Lays the window out at scale s (the meter's layout pass runs) and prepares the meter.
  bool layoutAndPrepare(double s);
  // Paints every cell and returns the picture.
  CPicture paint(double s);
  // The cursor warps made since the scene was built (global points).
  std::vector<CGPoint> warps() const;
  // The lamps painted along one pixel line of the meter's axis (a column of a vertical
  // meter, a row of a horizontal one, at across pixels from the window's edge), in the
  // order of the picture: the length of each run of lamp pixels, which separators and
  // pixels the meter left unpainted divide. A pixel's lamp-image grey is read back
  // from it, lit or not: the lamps must be pure red (kRedLamps) over the grey window
  // fill, so green = (1 - opacity) x fill and red - green = opacity x grey. A grey
  // below 130 is a separator (100); a lamp's own greys are 160 to 255.
  std::vector<int64_t> lampRuns(const CPicture& p, int64_t across) const;
  // Zone tones that make every lamp pure red, for lampRuns.
  static const std::vector<std::pair<const char*, const char*>> kRedLamps;

  CMinMax* range = nullptr;
  CRuler* ruler = nullptr;
  CLevelMeter* meter = nullptr;
  CLevelMeterListener* listener = nullptr;
  CUIParam* thresholdParam = nullptr;
  CKnob* knob = nullptr;
  std::vector<CUIParam*> params;
  std::string error;

private:
  size_t m_warpsBefore = 0;
  bool m_vertical = false;
};

// Gestures the threshold knob was handed: event name and its data keys "k=v", in order.
std::vector<std::string>& knobEvents();

}  // namespace zun::test
