#pragma once

// What every process of one instance receives when it is made: the instance's audio
// environment, its pool set, its parameter collector, its visualisation collector and
// the pool from which the graph's blocks come.

namespace zun {

class CAudioEnv;
class CAudioBufferPoolSet;
class CAudioBufferPool;
class CAudioParamCollector;
class CAudioVizCollector;

struct CAudioProcessContext {
  CAudioEnv* env = nullptr;
  CAudioBufferPoolSet* poolSet = nullptr;
  CAudioParamCollector* collector = nullptr;
  CAudioVizCollector* vizCollector = nullptr;
  CAudioBufferPool* pool = nullptr;
};

}  // namespace zun
