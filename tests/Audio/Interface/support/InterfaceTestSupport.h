#pragma once

// Fixtures of the audio-side interface tests (named apart from the loopback's, which the
// area's loop tests use beside them): the product's shared description, one
// instance's parameter layer with its master registry, visualisation collector, loopback
// base connector and "audio:interface-base", and a data provider that records the
// gestures it is asked for. Requests are framed by hand and run through the base
// connector as a transport would, naming the client they came from.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "CAudioEnv.h"
#include "CAudioInterfaceBase.h"
#include "CAudioInterfaceDataProvider.h"
#include "CAudioParamCollector.h"
#include "CAudioParamRegistry.h"
#include "CAudioVizCollector.h"
#include "CError.h"
#include "CObject.h"
#include "CParamInterfaceLoopback.h"
#include "TestText.h"

namespace zun::test::audio_side {

// Little-endian framing written out by hand, the reference the messages are checked with.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u32(uint32_t v);
  Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
  Bytes& f64(double v);
  Bytes& str(const std::string& s);
  Bytes& raw(const std::vector<uint8_t>& more);
};
inline Bytes msg(const std::string& name) {
  return Bytes().str(name);
}

// Reads fields back from one received message.
struct Fields {
  const std::vector<uint8_t>& b;
  size_t pos = 0;
  explicit Fields(const std::vector<uint8_t>& bytes) : b(bytes) {}
  uint32_t u32();
  int32_t i32() { return int32_t(u32()); }
  double f64();
  std::string str();
  bool atEnd() const { return pos == b.size(); }
};
std::string nameOf(const std::vector<uint8_t>& message);

struct FakeProvider : CAudioInterfaceDataProvider {
  int32_t internal = 4, groups = 2, inputs = 2, outputs = 2, sidechain = 2;
  double rate = 48000.0;
  int32_t imports = 0;
  // (begin?, parameter name, group, element)
  std::vector<std::tuple<bool, std::string, uint32_t, uint32_t>> gestures;

  int32_t getInternalChannelCount() override { return internal; }
  int32_t getGroupCount() override { return groups; }
  int32_t getInputChannelCount() override { return inputs; }
  int32_t getOutputChannelCount() override { return outputs; }
  int32_t getSidechainChannelCount() override { return sidechain; }
  double getSampleRate() override { return rate; }
  void beginParamGesture(CAudioParam* param, uint32_t group, uint32_t element) override;
  void endParamGesture(CAudioParam* param, uint32_t group, uint32_t element) override;
  void importChannelLabels() override { ++imports; }
};

inline constexpr const char* kThresh = "plugin.modMain.modSurgewinder.detectthresh";
inline constexpr const char* kGain = "plugin.modMain.modOutGain.gain";

struct Instance {
  CObject* root = nullptr;
  CAudioEnv* env = nullptr;
  CAudioParamCollector* params = nullptr;
  CAudioVizCollector* viz = nullptr;
  CParamInterfaceLoopbackBase* connector = nullptr;
  CAudioInterfaceBase* base = nullptr;
  CAudioParamRegistry* master = nullptr;
  FakeProvider provider;

  // withProvider false: the instance has not bound itself yet. Clients 0..3 are active.
  explicit Instance(bool withProvider = true);
  ~Instance();

  // Runs one request as the transport does for a client; the first error line or "".
  std::string send(uint32_t client, const Bytes& request);
  // Every message queued for a client, oldest first (the queue is emptied).
  std::vector<std::vector<uint8_t>> take(uint32_t client);
  // The value of element 0 of a group as the parameter holds it.
  double value(const char* name, int32_t group = 0);
  // What the render loop does at the first chunk of a host block.
  void renderBlock(double clock);
};

}  // namespace zun::test::audio_side
