#pragma once

// A test stand-in for the plug-in instance's side of the graph: builds "modMain" and
// "modOutput" from the shared description, gives the input format, feeds chunks of at
// most 512 frames from pool 0, runs the root and collects the output by slot.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CAudioBuffer.h"
#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessContext.h"
#include "CAudioProcessDefBase.h"
#include "CError.h"
#include "CObject.h"
#include "TestText.h"

namespace zun::test {

using Attrs = std::initializer_list<std::pair<const char*, const char*>>;

// Makes an object of a type id under parent with the attributes and runs its three
// initialisation phases; *err (when given) receives the first error, else it is freed.
CObject* makeObject(CObject* parent, const char* type, const char* name, Attrs attrs,
                    CError** err = nullptr);

// Registers the system's types and the test modules ("test:pass", "test:gain",
// "test:latency", "test:output") once.
void ensureGraphTypes();

class GraphDriver {
public:
  static constexpr int32_t kMaxChunk = 512;

  GraphDriver();
  ~GraphDriver();
  GraphDriver(const GraphDriver&) = delete;
  GraphDriver& operator=(const GraphDriver&) = delete;

  // Builds root and output process from definitions of the shared object.
  CError* build(const char* mainDef = "shared::audio.modMain",
                const char* outputDef = "shared::audio.modOutput");
  // One descriptor per channel (id i, group groups[i] or 0, latency 0) at the env's rate.
  CError* setInputFormat(int32_t channels, const uint32_t* groups = nullptr);
  // Renders frames samples per channel, cut into chunks of at most maxChunk frames.
  void render(const double* const* in, double* const* out, int32_t frames,
              int32_t maxChunk = kMaxChunk);
  // One chunk (frames <= 512).
  void renderChunk(const double* const* in, double* const* out, int32_t frames);

  CObject* root() const { return m_root; }
  CAudioEnv* env() const { return m_env; }
  CAudioParamCollector* collector() const { return m_collector; }
  // Elements 0.. of group 0 of a parameter (by its full name, remaps followed), the rest cut.
  void setElements(const char* fullName, const std::vector<double>& values);
  CAudioBufferPoolSet& poolSet() { return m_poolSet; }
  CAudioBufferPool* pool() const { return m_context.pool; }
  CAudioProcessContext* context() { return &m_context; }
  CAudioProcessBase* main() const { return m_main; }
  CAudioProcessBase* output() const { return m_output; }
  int32_t channelCount() const { return m_channels; }
  // Channels the output process assembled in the last chunk.
  uint32_t outputChannels() const;
  // Latency the output process's port 0 reported in the last chunk.
  int32_t outputLatency() const;

private:
  CObject* m_root = nullptr;
  CAudioEnv* m_env = nullptr;
  CAudioParamCollector* m_collector = nullptr;
  CAudioBufferPoolSet m_poolSet;
  CAudioProcessContext m_context;
  CAudioProcessBase* m_main = nullptr;
  CAudioProcessBase* m_output = nullptr;
  CAudioProcessLink* m_input = nullptr;
  int32_t m_channels = 0;
};

}  // namespace zun::test
