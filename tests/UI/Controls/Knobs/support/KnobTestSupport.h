#pragma once

// Fixtures of the knob tests and benchmarks: knobs with their parameter and drag engine
// under a bridge fed with descriptions made here, two audio groups ("1-2", "3-4") both
// active, the global settings at drag step 0.05, a window object that sends "render", and
// knob labels ("ktest:labels", template "ktest:knob-labels") that count their rebuilds.

#include <string>
#include <utility>
#include <vector>

#include "CKnob.h"
#include "CKnobLabels.h"
#include "support/ParamsTestSupport.h"

namespace zun {
class CGlobalSettings;
class CWindowSharedData;
}  // namespace zun

namespace zun::test {

using Attrs = std::vector<std::pair<const char*, std::string>>;

class TestLabels : public CKnobLabels {
public:
  static CObject* create();
  CError* onScaleValuesChange() override;
  int rebuilds = 0;
};

void ensureKnobTestTypes();

// Picture fixtures that ran before leave no shared object: the product's comes back
// before the bridge fixture builds on it.
struct WithProductShared {
  WithProductShared();
};

// Knob views of 100 x 100 pixels (backing scale 1), centre (50, 50), inner radius 20,
// outer radius 40, value 0 at "zone-start" 0.89 and 1 at "zone-end" 0.60.
struct Knobs : WithProductShared, BridgeFixture {
  CGlobalSettings* settings = nullptr;
  CView* main = nullptr;
  CWindowSharedData* data = nullptr;
  TestGroupSelector* selector = nullptr;
  CObject* window = nullptr;

  explicit Knobs(const Desc& d = Desc{});
  // A knob "ui.main.<holder>.knob-base" with its parameter and drag engine; extra
  // attributes replace the defaults. withDisplay: also its multi-change display, listing
  // both groups, whose showing switches the engine to every active group.
  CKnob* knob(const char* holder, Attrs extra = {}, const char* bridgePath = "ui.bridge", bool withDisplay = false);
  // Runs a pointer event at (x, y) with more keys; the first error line or "".
  std::string run(CKnob* k, const char* event, double x, double y, const Attrs& extra = {});
  void set(const std::vector<double>& normalized, uint32_t group = 0, CParamBridge* target = nullptr,
           const CAudioParamInfo* targetInfo = nullptr);
  double value(CKnob* k, int32_t group = -1);
  double shown(CKnob* k, int32_t group = -1);
  // Titles of the recorded undo requests of one name.
  std::vector<std::string> titles(const char* request) const;
};

}  // namespace zun::test
