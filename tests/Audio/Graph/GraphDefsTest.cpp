// Process, link, bypass-state and parameter-input definitions: their attributes, their
// errors, and the resolution of parameter names against process names.

#include <gtest/gtest.h>

#include "CAppData.h"
#include "CAudioParamProcessDefs.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessLinkDef.h"
#include "CNotifyServer.h"
#include "driver/GraphDriver.h"
#include "driver/TestModules.h"

namespace zun::test {
namespace {

class GraphDefs : public ::testing::Test {
protected:
  void SetUp() override {
    ensureGraphTypes();
    root = poolNew<CObject>(poolNew<CNotifyServer>());
  }
  void TearDown() override { root->destroy(); }
  template <typename T>
  T* make(const char* type, Attrs attrs, std::string* error = nullptr) {
    CError* e = nullptr;
    CObject* o = makeObject(root, type, "def", attrs, &e);
    const std::string message = takeMessage(e);
    if (error) *error = message;
    return dynamic_cast<T*>(o);
  }
  CObject* root = nullptr;
};

TEST_F(GraphDefs, ParameterNamesResolveAgainstTheProcessName) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {{"^.gain", "plugin.modMain.gain"},
                        {"^^x", "plugin.x"},
                        {"/abs.name", "abs.name"},
                        {"y", "plugin.modMain.modA.y"},
                        {"^", "plugin.modMain"},
                        {".z", "plugin.modMain.modA.z"},
                        {"^^^^", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(str(CAudioProcessDefBase::resolveParamName(CString("plugin.modMain.modA"),
                                                         CString(c.name))),
              c.expected)
        << c.name;
}

TEST_F(GraphDefs, ProcessAttributes) {
  auto* def = make<CAudioProcessDefBase>("test:pass", {{"stack-index-shift", "2"},
                                                       {"input-combo-mode", "avg"},
                                                       {"is-comp-input", "true"},
                                                       {"bypass-state-id", "-1"}});
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->stackIndexShift(), 2);
  EXPECT_EQ(def->inputComboMode(), 1);
  EXPECT_TRUE(def->isCompInput());
  EXPECT_EQ(def->bypassStateId(), -1);
  EXPECT_EQ(
      make<CAudioProcessDefBase>("test:pass", {{"input-combo-mode", "max"}})->inputComboMode(), 2);
  // The comparison is case-sensitive.
  EXPECT_EQ(
      make<CAudioProcessDefBase>("test:pass", {{"input-combo-mode", "AVG"}})->inputComboMode(), 0);

  // The shift is added to the element the process serves.
  CAudioProcessContext context;
  CAudioBufferPoolSet set;
  context.poolSet = &set;
  CAudioProcessBase* p = nullptr;
  ASSERT_EQ(def->createProcess(&p, CString("x"), &context, 0, 1, set.getPool(0), false, false),
            nullptr);
  EXPECT_EQ(p->elementIndex(), 3u);
  poolDelete(p);

  std::string error;
  make<CAudioProcessDefBase>("test:pass", {{"stack-index-shift", "-1"}}, &error);
  EXPECT_EQ(error, "Invalid stack index shift value '-1' specified.");
}

TEST_F(GraphDefs, LinkDefinitions) {
  struct Case {
    const char* src;
    const char* dst;
    const char* stateId;
    const char* bypass;
    const char* error;  // "" for success
    const char* srcName = "";
    int srcPort = 0;
    int dstPort = 0;
    int state = -1;
    std::vector<int> bypassIds = {};
  };
  const Case cases[] = {
      {"modSignalMix/2", "*", "", "", "", "modSignalMix", 2, 0, -1, {}},
      {"*", "modX/1", "-1", "50", "", "*", 0, 1, -1, {50}},
      {"a", "b", "3", "0 1", "", "a", 0, 0, 3, {0, 1}},
      {"a", "b", "x", "-1  7", "", "a", 0, 0, -1, {7}},
      {"modAlphaTR/", "b", "", "",
       "Invalid port in the 'src' attribute value 'modAlphaTR/' specified."},
      {"modAlphaTR/x", "b", "", "",
       "Invalid port in the 'src' attribute value 'modAlphaTR/x' specified."},
      {"/1", "b", "", "", "Invalid process in the 'src' attribute value '/1' specified."},
      {"a", "b/16", "", "", "Invalid port in the 'dst' attribute value 'b/16' specified."},
      {"a", "/2", "", "", "Invalid process in the 'dst' attribute value '/2' specified."},
      {"a", "b", "-2", "", "Invalid state identifier '-2' specified."},
      {"", "b", "", "", "No 'src' attribute defined."},
      {"a", "", "", "", "No 'dst' attribute defined."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.src) + " -> " + c.dst);
    std::string error;
    auto* link = make<CAudioProcessLinkDef>(
        "audio:process-link",
        {{"src", c.src}, {"dst", c.dst}, {"state-id", c.stateId}, {"bypass-state-id", c.bypass}},
        &error);
    EXPECT_EQ(error, c.error);
    if (*c.error) continue;
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(str(link->sourceName()), c.srcName);
    EXPECT_EQ(link->sourcePort(), c.srcPort);
    EXPECT_EQ(link->destinationPort(), c.dstPort);
    EXPECT_EQ(link->stateId(), c.state);
    std::vector<int> ids(link->bypassStateIds().begin(), link->bypassStateIds().end());
    EXPECT_EQ(ids, c.bypassIds);
  }
}

TEST_F(GraphDefs, RangesParseIntoSteps) {
  struct Case {
    const char* text;
    bool valid;
    int lower = 0, upper = 0;
    bool lowerOpen = false, upperOpen = false, lowerIncl = false, upperIncl = false;
    double step = 0.0;
  };
  const Case cases[] = {
      {"[0;1]", true, 0, 100, false, false, true, true, 0.01},
      {"(0;1)", true, 0, 100, false, false, false, false, 0.01},
      {"[*;0.5]", true, 0, 50, true, false, true, true, 0.01},
      {"(0.5;*;0.1]", true, 5, 0, false, true, false, true, 0.1},
      {"[1;0]", false},
      {"[0;1", false},
      {"[0]", false},
      {"[a;1]", false},
      {"[0;1;2;3]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CAudioValueRange r;
    ASSERT_EQ(CAudioProcessBypassStateDef::parseRange(r, CString(c.text)), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(r.step, c.step);
    if (!c.lowerOpen) {
      EXPECT_EQ(r.lower, c.lower);
    }
    if (!c.upperOpen) {
      EXPECT_EQ(r.upper, c.upper);
    }
    EXPECT_EQ(r.lowerOpen != 0, c.lowerOpen);
    EXPECT_EQ(r.upperOpen != 0, c.upperOpen);
    EXPECT_EQ(r.lowerInclusive != 0, c.lowerIncl);
    EXPECT_EQ(r.upperInclusive != 0, c.upperIncl);
  }
}

TEST_F(GraphDefs, BypassStateDefinitionErrors) {
  std::string error;
  make<CAudioProcessBypassStateDef>("audio:process-bypass-state", {{"id", "3"}}, &error);
  EXPECT_EQ(error, "Invalid parameter name specified.");
  make<CAudioProcessBypassStateDef>("audio:process-bypass-state",
                                    {{"param", "p"}, {"range", "[1;0]"}}, &error);
  EXPECT_EQ(error, "Invalid 'range' attribute value '[1;0]' specified.");
  make<CAudioProcessBypassStateDef>("audio:process-bypass-state",
                                    {{"param", "p"}, {"and-range", "(x"}}, &error);
  EXPECT_EQ(error, "Invalid 'and-range' attribute value '(x' specified.");
}

TEST_F(GraphDefs, ParamAllocAndSharedStorageDefinitions) {
  std::string error;
  auto* alloc = make<CAudioParamAllocDef>("audio:param-alloc",
                                          {{"param-name", "gain"}, {"index", "0"}}, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(alloc->index(), 0);
  EXPECT_FALSE(alloc->useAllGroups());
  make<CAudioParamAllocDef>("audio:param-alloc", {{"param-name", "gain"}, {"index", "-1"}}, &error);
  EXPECT_EQ(error, "Invalid parameter's 'gain' index '-1' specified.");
  make<CAudioParamAllocDef>("audio:param-alloc", {{"index", "1"}}, &error);
  EXPECT_EQ(error, "Invalid parameter name specified.");
  make<CAudioParamSharedStorage>("audio:param-shared-storage",
                                 {{"param", "p"}, {"data-name", "d"}, {"storage-type", "Local"}},
                                 &error);
  EXPECT_EQ(error, "Invalid storage type \"Local\" specified.");
  auto* shared = make<CAudioParamSharedStorage>(
      "audio:param-shared-storage", {{"param", "p"}, {"data-name", "d"}, {"storage-type", "group"}},
      &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(shared->store(), CAppData::group());
  make<CAudioParamRemapDef>("audio:param-remap", {{"orig", "a"}}, &error);
  EXPECT_EQ(error, "No remappings defined.");
}

}  // namespace
}  // namespace zun::test
