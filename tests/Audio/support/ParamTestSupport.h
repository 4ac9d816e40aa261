#pragma once

// Shared fixtures of the parameter tests: the converter objects of the product's
// shared description, built once as the process-wide shared object, and helpers that
// create definitions and read error texts.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CAudioParamConverter.h"
#include "CAudioParamDef.h"
#include "CError.h"
#include "CObject.h"

namespace zun::test {

using Attrs = std::initializer_list<std::pair<const char*, const char*>>;

// Registers the system's types once.
void ensureTypes();
// The shared object with "audio.paramcvt.<name>" converters: gain, freq, bw, ratio,
// text, real, real1, percent, time, time-sec, enum, enum-enable.
CObject* sharedRoot();
// A converter of the shared object by its short name.
CAudioParamConverter* converter(const char* name);

// Creates a child of parent by type id, sets the attributes and runs the three
// initialisation phases. err receives the error of the first failing phase (the object
// stays in the tree).
CObject* makeObject(CObject* parent, const char* type, const char* name, Attrs attrs, CError** err);
// A definition under the shared object's "defs" folder; err as above.
CAudioParamDef* makeDef(const char* name, Attrs attrs, CError** err);


// A description with the given limits and the named converter for value 0.
struct InfoFixture {
  CAudioParamInfo info;
  InfoFixture(const char* cvt, double lo, double hi);
};

}  // namespace zun::test

#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CUpdateNotifier.h"
#include "TestText.h"

namespace zun::test {

// One instance's root with an environment and a collector.
struct Instance {
  CObject* root = nullptr;
  CAudioEnv* env = nullptr;
  CAudioParamCollector* collector = nullptr;
  Instance();
  ~Instance();
  // One render chunk: take the pending changes and apply them.
  void renderChunk();
};

// Records every update of one parameter; ignores its own echo like a real listener.
class RecordingListener : public CUpdateListener {
public:
  RecordingListener(CAudioParamCollector* collector, CAudioParam* param);
  ~RecordingListener() override { detach(); }
  void onUpdate(const void* data) override;
  std::vector<CAudioParamChange> records;
  int ownEchoes = 0;
};

// The shared float definition "values.float": real converter, limits -100..100, two
// default groups {1, 2} and {3}; "values.text": text, default "d".
CAudioParamDef* floatDef();
CAudioParamDef* textDef();

}  // namespace zun::test
