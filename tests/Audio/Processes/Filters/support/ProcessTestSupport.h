#pragma once

// Shared set-up of the module tests: the description with the filter processes loaded
// into the shared object, a probe module that records what reaches it, and helpers to
// render a signal through a graph built by the test driver.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "CAudioBuilder.h"
#include "CAudioFilterGen.h"
#include "CAudioModule.h"
#include "CError.h"
#include "CModNode.h"
#include "CObject.h"
#include "driver/GraphDriver.h"
#include "driver/TestModules.h"

namespace zun::test {

// A builder driven by hand (nothing is built until runPending), the current one while it lives.
struct BuilderByHand {
  BuilderByHand() { CAudioBuilder::setCurrent(&builder); }
  ~BuilderByHand() { CAudioBuilder::setCurrent(nullptr); }
  BuilderByHand(const BuilderByHand&) = delete;
  BuilderByHand& operator=(const BuilderByHand&) = delete;
  CAudioBuilder builder;
};

// Passes its input on and records it (channel 0 samples, the frames, rate and latency
// of the last chunk).
class TestProbeModule : public CAudioModule {
public:
  void process() override;

  static std::vector<double> s_samples;
  static uint32_t s_frames;
  static double s_rate;
  static uint32_t s_latency;
  static void clear();
};

// Passes its input on. Armed, it runs what waits for the current builder at its turn in
// the next pass, once: a build that finishes between the turns of the processes before it
// and the processes after it.
class TestBuildStepModule : public CAudioModule {
public:
  void process() override;

  static bool s_armed;
};

// A junction that runs the action the test left, once, when it is made (by a builder: in
// the order of the definition among the children one build makes).
class TestOnMakeProcess : public CModNode {
public:
  CError* init() override;

  static std::function<void()> s_action;
};

// "test:fltgen-points": a generator that keeps what it was given (the shape values, the
// "scale" value and the points data of the FIR module) and designs the points data times
// "scale" as its impulse response.
struct PointsSeen {
  int calls = 0;
  double elementSize = -1, elementCount = -1, elementCount2 = -1, scale = 0;
  bool hasData = false;
  std::vector<double> data;
};
class TestPointsGen : public CAudioFilterGen {
public:
  void appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                    CDCDAWContext* context, double sampleRate) const override;
  static PointsSeen s_seen;
};

class ProcessTest : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Renders in through driver (one channel per vector) in chunks of chunk frames. Without
  // collect the output is not read (a graph that ends in another block length).
  static std::vector<std::vector<double>> render(GraphDriver& driver,
                                                 const std::vector<std::vector<double>>& in,
                                                 int32_t chunk = 512, bool collect = true);
  static void setParam(GraphDriver& driver, const char* name, double value);

  static CObject* s_shared;
  static CError* s_loadError;
};

// Deterministic white noise in [-1, 1).
std::vector<double> whiteNoise(int32_t n, uint32_t seed);

}  // namespace zun::test
