#pragma once

// Fixtures of the collector's tests: a shared object holding the enable definition and
// the definitions of the name parameters, and one plug-in instance's root with its
// environment, parameter collector and visualisation collector.

#include <cstdint>
#include <string>
#include <vector>

#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioVizCollector.h"
#include "CObject.h"
#include "support/VizTestSupport.h"

namespace zun::test {

// The shared object (made once, set as the process-wide shared object).
CObject* vizSharedRoot();

struct VizInstance {
  CObject* root = nullptr;
  CAudioEnv* env = nullptr;
  CAudioParamCollector* params = nullptr;
  CAudioVizCollector* viz = nullptr;

  // exportParam empty: exporting off. Otherwise "slot" names the export slot parameter
  // and "opt1" / "opt2" the option parameters.
  explicit VizInstance(bool exporting);
  ~VizInstance();

  // What the render loop does at the first chunk of a host block.
  void renderBlock(double clock = 0.0);
  // The export slot parameter of a group: 0 none, 1..48 a slot.
  void setSlotParam(int32_t group, double value);
  void setOption(int32_t which, int32_t group, double value);
  void setText(const char* param, int32_t element, const char* text);
  double enableValue(const char* source);
  bool enableHasValues(const char* source);

  // A request's body and its records.
  struct Record {
    std::string name;
    uint32_t type;
    double time;
    uint32_t exportSlot;
    double level;
  };
  struct Body {
    double now = 0.0;
    std::vector<Record> records;
    uint32_t bytes = 0;
  };
  Body request(double rate = 30.0);
};

}  // namespace zun::test
