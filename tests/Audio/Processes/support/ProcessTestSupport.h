#pragma once

// Shared ground of the module tests: the description "Processes.xml" loaded once, a
// recording stand-in for the visualisation collector, rendering of whole signals through the
// graph driver, parameter changes, and access to a process's units.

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

// Keeps every record it is given, in order.
class RecordingVizCollector : public CAudioVizCollector {
public:
  struct Meter {
    uint32_t channel, group, element;
    double time, level, peak;
  };
  ~RecordingVizCollector() override = default;
  CAudioVizSource* acquireSource(const CString& name) override;
  void putData(CAudioVizSource* source, CAudioVizData* record) override;

  std::vector<CString> sources;
  std::vector<Meter> meters;
};

class ProcessTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override { ASSERT_EQ(s_loadError, nullptr); }

  static CObject* s_shared;
  static CError* s_loadError;
};

// A driver with the recording collector built from shared::audio.<name>.
struct Rig {
  explicit Rig(const char* name, int channels = 1, const uint32_t* groups = nullptr,
               double vizRate = 30.0);
  // Renders the signals (one per input channel) in chunks that cycle through `chunks`.
  std::vector<Signal> run(const std::vector<Signal>& in, const std::vector<int>& chunks = {512});
  void set(const char* param, double value, int32_t group = 0);
  // Elements 0.. of group 0 of a per-element parameter.
  void setElements(const char* param, const std::vector<double>& values);
  CAudioProcessBase* find(const char* name) const;  // "" for the main process

  RecordingVizCollector viz;
  GraphDriver driver;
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
