#pragma once

// Shared ground of the module tests: the description "Processes.xml" loaded once, the
// instance's visualisation collector with every process's records read back, rendering of whole
// signals through the graph driver, parameter changes, and access to a process's units.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "CAudioParam.h"
#include "CAudioProcess.h"
#include "CAudioProcessTerminal.h"
#include "CAudioVizCollector.h"
#include "driver/GraphDriver.h"

namespace zun::test {

using Signal = std::vector<double>;

// The meter records read back from the collector's "viz-data" body, in order.
struct VizReadback {
  struct Meter {
    uint32_t channel, group, element;
    double time, level, peak;
  };
  CAudioVizCollector* collector = nullptr;  // owned by the driver's root
  std::vector<CString> sources;             // names records arrived under, first seen first
  std::vector<Meter> meters;

  // Takes everything the collector queued.
  void collect();
};

class ProcessTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override { ASSERT_EQ(s_loadError, nullptr); }

  static CObject* s_shared;
  static CError* s_loadError;
};

// A driver built from shared::audio.<name>, with a listener on the visualisation source of
// every process so that the collector keeps their records.
struct Rig {
  explicit Rig(const char* name, int channels = 1, const uint32_t* groups = nullptr,
               double vizRate = 30.0);
  // Renders the signals (one per input channel) in chunks that cycle through `chunks`.
  std::vector<Signal> run(const std::vector<Signal>& in, const std::vector<int>& chunks = {512});
  void set(const char* param, double value, int32_t group = 0);
  // Elements 0.. of group 0 of a per-element parameter.
  void setElements(const char* param, const std::vector<double>& values);
  CAudioProcessBase* find(const char* name) const;  // "" for the main process

  GraphDriver driver;
  VizReadback viz;
  bool built = false;
};

// The current module of unit i of a terminal process.
template <typename M>
M* unitModule(CAudioProcessBase* p, int32_t i = 0) {
  auto* t = dynamic_cast<CAudioProcessTerminalBase*>(p);
  if (!t || i >= t->unitCount()) return nullptr;
  return dynamic_cast<M*>(t->unit(i)->current);
}

Signal constant(int n, double v);
Signal sine(int n, double freq, double fs, double amp = 1.0, double phase = 0.0);
// Decaying bursts on a quiet bed, with silence at the end.
Signal bursts(int n, uint32_t seed, int silentTail = 0);
// A state value is fine when it is zero or of normal magnitude.
inline bool notSubnormal(double v) {
  return std::fpclassify(v) != FP_SUBNORMAL;
}

}  // namespace zun::test
