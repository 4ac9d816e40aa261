// Compiled into every program that links the editor test kit: before the first test, the
// rows of the editor's libraries up to the controls and of the audio side's libraries the
// editor uses, and those of the preset manager, the meter controls and the preset controls
// when the program links them (a test's own stand-ins then keep out only free ids).

#include <gtest/gtest.h>

#include "AppTypeRows.h"
#include "AudioTypeRows.h"
#include "ColorTypeRows.h"
#include "ControlTypeRows.h"
#include "InputTypeRows.h"
#include "MeterListenerTypeRows.h"
#include "ObjectTypeRows.h"
#include "ParamClientTypeRows.h"
#include "RegistryTypeRows.h"
#include "ResourceObjectTypeRows.h"
#include "TestTypes.h"
#include "UIParamTypeRows.h"
#include "ViewTypeRows.h"
#if __has_include("PresetManagerTypeRows.h")
#include "PresetManagerTypeRows.h"
#endif
#if __has_include("MeterControlTypeRows.h")
#include "MeterControlTypeRows.h"
#endif
#if __has_include("PresetControlTypeRows.h")
#include "PresetControlTypeRows.h"
#endif

namespace {

class EditorTypes : public ::testing::Environment {
public:
  void SetUp() override {
    using namespace zun;
    test::registerTypes({&objectTypeRows, &appTypeRows, &resourceObjectTypeRows, &inputTypeRows,
                         &viewTypeRows, &uiParamTypeRows, &colorTypeRows, &meterListenerTypeRows,
                         &controlTypeRows, &audioTypeRows, &registryTypeRows,
                         &paramClientTypeRows});
#if __has_include("PresetManagerTypeRows.h")
    test::registerTypes({&presetManagerTypeRows});
#endif
#if __has_include("MeterControlTypeRows.h")
    test::registerTypes({&meterControlTypeRows});
#endif
#if __has_include("PresetControlTypeRows.h")
    test::registerTypes({&presetControlTypeRows});
#endif
  }
};

::testing::Environment* const kEditorTypes = ::testing::AddGlobalTestEnvironment(new EditorTypes);

}  // namespace
