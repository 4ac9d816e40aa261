#pragma once

// What the meter needs of the instance's visualisation collector: a source entry per name and
// a hand-over of records on the render thread, with the meter record it builds. The collector
// takes ownership of every record it is given (and deletes what nobody takes).

#include <cstdint>

#include "CCheckedObject.h"
#include "CString.h"

namespace zun {

struct CAudioVizSource;

class CAudioVizData : public CCheckedObject {
public:
  explicit CAudioVizData(uint32_t code = 2) : typeCode(code) {}
  virtual ~CAudioVizData() = default;

  uint32_t typeCode;
  uint32_t channel = 0;
  uint32_t group = 0;
  uint32_t element = 0;
  double time = 0.0;  // seconds of the environment's running time
};

class CAudioVizDataMeter : public CAudioVizData {
public:
  CAudioVizDataMeter() : CAudioVizData(0) {}

  double value1 = 0.0;  // level
  double value2 = 0.0;  // peak
};

class CAudioVizCollector {
public:
  virtual ~CAudioVizCollector() = default;
  // Finds or makes the source of that name; never fails.
  virtual CAudioVizSource* acquireSource(const CString& name) = 0;
  // Takes the record over (made with poolNew).
  virtual void putData(CAudioVizSource* source, CAudioVizData* record) = 0;
};

}  // namespace zun
