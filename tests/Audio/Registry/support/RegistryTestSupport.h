#pragma once

// Fixtures of the registry tests: the shared description with the definitions, app-data
// stores in a scratch Preferences folder, and one instance's parameter layer.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CAudioParamCollector.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamUndo.h"
#include "CAudioPreset.h"
#include "CError.h"
#include "CObject.h"
#include "ScratchFolder.h"
#include "TestText.h"

namespace zun::test {

using Attrs = std::initializer_list<std::pair<const char*, const char*>>;

// Types, test resources, the shared object and the three app-data stores, once.
void ensureEnvironment();
// The scratch Preferences folder's path, with a trailing '/'.
std::string scratchFolder();

// The bytes a stream writer gives for a value stored as parameter bytes.
CByteBuffer storedValues(const char* definition, std::initializer_list<std::vector<double>> groups);

// The same for a one-element text value.
CByteBuffer storedText(const char* definition, const char* text);

// A preset "name" holding the detection threshold and delay and its display name.
CAudioPreset* addPreset(CAudioPresetBank& bank, const char* name, double thresh, double delay);
// A factory bank of presets "master:F0".. with threshold 4 + i and delay 0.020 + 0.010 i,
// saved as file in the scratch folder; its path.
std::string writeFactory(const char* file, int presets);

// Stores a list of one bank (taken over) as the local app-data item `item`.
void writeBankList(const char* item, CAudioPresetBank* bank);

// One instance: collector, undo history and host-exposed parameters from the test
// description, and registries added by the test.
struct TestInstance {
  CObject* root = nullptr;
  CAudioParamCollector* collector = nullptr;
  CAudioParamUndo* undo = nullptr;
  TestInstance();
  ~TestInstance();

  // A registry child with the given attributes (param-collector and param-undo preset).
  CAudioParamRegistry* addRegistry(const char* name, Attrs attrs, CError** err = nullptr);
  // The master registry "master" over "plugin" (definitions through "plugin=audio").
  CAudioParamRegistry* addMaster(Attrs extra = {});
  // The enumerated "procmode" registry whose user bank is the stored item "procmode-presets".
  CAudioParamRegistry* addModes();
  // The parameter "plugin.modMain." + rel (offered to the registries once bound).
  CAudioParam* param(const char* rel);
  // Makes the named parameters, then binds all: they are offered to the registries and
  // the start-up programs applied.
  void start(std::initializer_list<const char*> rels);
  double value(const char* rel, int32_t group = 0, int32_t element = 0);
  void setValue(const char* rel, double v, int32_t group = 0, CAudioParamUndoEntry* undo = nullptr);
  std::string text(const char* full);
  void renderChunk();
};

// Every parameter of the test description under "plugin.modMain.", relative names.
extern const std::initializer_list<const char*> kAllParams;

}  // namespace zun::test
