// Compiled into every program that links the editor test kit: before the first test, the
// rows of every editor library and of the audio side's libraries the editor uses, as the
// editor's start-up registers them (a test's own stand-ins then keep out only free ids).

#include <gtest/gtest.h>

#include "AppTypeRows.h"
#include "AudioTypeRows.h"
#include "ColorTypeRows.h"
#include "ControlTypeRows.h"
#include "InputTypeRows.h"
#include "MeterControlTypeRows.h"
#include "MeterListenerTypeRows.h"
#include "ObjectTypeRows.h"
#include "ParamClientTypeRows.h"
#include "PresetControlTypeRows.h"
#include "PresetManagerTypeRows.h"
#include "RegistryTypeRows.h"
#include "ResourceObjectTypeRows.h"
#include "TestTypes.h"
#include "UIParamTypeRows.h"
#include "ViewTypeRows.h"
#include "VizTypeRows.h"

namespace {

class EditorTypes : public ::testing::Environment {
public:
  void SetUp() override {
    using namespace zun;
    test::registerTypes({&objectTypeRows, &appTypeRows, &resourceObjectTypeRows, &inputTypeRows,
                         &viewTypeRows, &uiParamTypeRows, &colorTypeRows, &meterListenerTypeRows,
                         &controlTypeRows, &presetManagerTypeRows, &meterControlTypeRows,
                         &presetControlTypeRows, &audioTypeRows, &registryTypeRows, &vizTypeRows,
                         &paramClientTypeRows});
  }
};

::testing::Environment* const kEditorTypes = ::testing::AddGlobalTestEnvironment(new EditorTypes);

}  // namespace
