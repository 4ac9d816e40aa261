#pragma once

// Modules for the graph tests: pass-through, gain by a bound parameter (index 0), a
// whole-sample delay that reports its latency ("latency" attribute of the definition),
// and a sink that only collects its input (the graph's output in the tests).

#include "CAudioModule.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessTerminal.h"

namespace zun::test {

class TestPassModule : public CAudioModule {
public:
  void init() override { ++s_inits; }
  void process() override;
  static int s_inits;  // units initialised since the start
};

class TestGainModule : public CAudioModule {
public:
  void bindParams() override { regParam(0, m_gain); }
  void update() override;
  void process() override;
  double gain = 1.0;
  int updates = 0;

private:
  CAudioModuleParam m_gain;
};

class TestLatencyModule : public CAudioModule {
public:
  ~TestLatencyModule() override;
  void prepare() override;
  void init() override;
  void process() override;
  // Modules prepared since the start, and those of them prepared on a builder's thread.
  static int s_prepared;
  static int s_preparedBuilding;

private:
  double* m_history = nullptr;  // ring of latency samples
  int32_t m_latency = 0;
  int32_t m_position = 0;
};

// Processes made by the test definitions since the start.
extern int g_testProcessesMade;

template <typename T>
class TestModuleDef : public CAudioProcessDefBase {
public:
  static CObject* create() { return poolNew<TestModuleDef<T>>(); }
  CAudioProcessBase* newProcess() override {
    ++g_testProcessesMade;
    return poolNew<CAudioProcessTerminal<T>>();
  }
};

// The graph's end in the tests: runs nothing itself; the driver reads its port 0.
class TestOutputProcess : public CAudioProcessBase {};

class TestOutputDef : public CAudioProcessDefBase {
public:
  static CObject* create() { return poolNew<TestOutputDef>(); }
  CAudioProcessBase* newProcess() override { return poolNew<TestOutputProcess>(); }
};

}  // namespace zun::test
