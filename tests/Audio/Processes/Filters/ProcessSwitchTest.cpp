// Process switch: the child the index selects, its name and latency, the default entry,
// the hand-over of a child a builder made, and the definition errors of "process-list".

#include <string>
#include <vector>

#include "CAudioBuilder.h"
#include "CAudioProcess.h"
#include "CModProcessSwitch.h"
#include "CNotifyServer.h"
#include "TestText.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

class ProcessSwitch : public ProcessTest {
protected:
  static CModProcessSwitch* switchOf(GraphDriver& driver) {
    auto* main = dynamic_cast<CAudioProcess*>(driver.main());
    CAudioProcessChild* c = main ? main->findChildRecord(CString("sw")) : nullptr;
    return c ? dynamic_cast<CModProcessSwitch*>(c->process) : nullptr;
  }
};

TEST_F(ProcessSwitch, IndexSelectsTheChildBetweenInputAndOutput) {
  struct Case {
    double index;
    const char* child;  // full name of the child built
    int32_t latency;
  };
  const Case cases[] = {
      {1.0, "plugin.modMain.sw.other", 7},  // the item names its child
      {0.0, "plugin.modMain.sw.mod", 3},    // "def-child-name"
      {2.0, "plugin.modMain.sw.mod", 3},    // no entry 2: the default entry 0
  };
  const std::vector<double> x = whiteNoise(1024, 5);
  GraphDriver driver;
  ASSERT_EQ(driver.build("shared::audio.swMain"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    setParam(driver, "plugin.modMain.sel", c.index);
    render(driver, {x}, 512);
    const auto out = render(driver, {x}, 512);
    CModProcessSwitch* sw = switchOf(driver);
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(sw->childCount(), 1);
    EXPECT_EQ(str(sw->child(0)->fullName()), c.child);
    EXPECT_EQ(driver.outputLatency(), c.latency);
    EXPECT_EQ(TestProbeModule::s_latency, uint32_t(c.latency));
    // Past the first block after the change, the output is the input delayed.
    for (int32_t n = c.latency; n < 1024; ++n)
      ASSERT_EQ(out[0][size_t(n)], x[size_t(n - c.latency)]) << n;
  }
}

TEST_F(ProcessSwitch, WithABuilderTheRunningChildPlaysUntilTheNewOneIsInstalled) {
  const std::vector<double> x = whiteNoise(512, 9);
  GraphDriver driver;
  ASSERT_EQ(driver.build("shared::audio.swMain"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  setParam(driver, "plugin.modMain.sel", 0.0);
  render(driver, {x}, 512);
  CModProcessSwitch* sw = switchOf(driver);
  ASSERT_NE(sw, nullptr);
  ASSERT_EQ(sw->childCount(), 1);
  CAudioProcessBase* old = sw->child(0);

  BuilderByHand byHand;
  CAudioBuilder& builder = byHand.builder;
  setParam(driver, "plugin.modMain.sel", 1.0);
  for (int block = 0; block < 2; ++block) {
    // The old child plays on: the input delayed by its 3 samples.
    const auto out = render(driver, {x}, 512);
    EXPECT_TRUE(sw->buildPending());
    ASSERT_EQ(sw->childCount(), 1);
    EXPECT_EQ(sw->child(0), old);
    for (int32_t n = 3; n < 512; ++n) ASSERT_EQ(out[0][size_t(n)], x[size_t(n - 3)]) << n;
  }
  // The builder makes the new child's module for the switch's one channel, prepared: the
  // block that installs it makes none.
  const int prepared = TestLatencyModule::s_prepared;
  const int preparedBuilding = TestLatencyModule::s_preparedBuilding;
  EXPECT_EQ(builder.runPending(), 1);
  EXPECT_EQ(TestLatencyModule::s_preparedBuilding - preparedBuilding, 1);
  EXPECT_EQ(TestLatencyModule::s_prepared - prepared, 1);
  // The next block starts with the new child; the old one goes back to the builder.
  render(driver, {x}, 512);
  EXPECT_EQ(TestLatencyModule::s_prepared - prepared, 1);
  ASSERT_EQ(sw->childCount(), 1);
  EXPECT_EQ(str(sw->child(0)->fullName()), "plugin.modMain.sw.other");
  EXPECT_EQ(driver.outputLatency(), 7);
  EXPECT_TRUE(sw->buildPending());
  EXPECT_EQ(builder.runPending(), 1);
  const auto out = render(driver, {x}, 512);
  EXPECT_FALSE(sw->buildPending());
  for (int32_t n = 7; n < 512; ++n) ASSERT_EQ(out[0][size_t(n)], x[size_t(n - 7)]) << n;

  // Index moved on while a build ran: the stale result is dropped and built again.
  setParam(driver, "plugin.modMain.sel", 0.0);
  render(driver, {x}, 512);
  setParam(driver, "plugin.modMain.sel", 1.0);
  render(driver, {x}, 512);
  setParam(driver, "plugin.modMain.sel", 0.0);
  render(driver, {x}, 512);
  EXPECT_EQ(builder.runPending(), 1);
  render(driver, {x}, 512);
  while (builder.runPending() > 0) render(driver, {x}, 512);
  render(driver, {x}, 512);
  EXPECT_FALSE(sw->buildPending());
  EXPECT_EQ(str(sw->child(0)->fullName()), "plugin.modMain.sw.mod");
  EXPECT_EQ(driver.outputLatency(), 3);
}

TEST_F(ProcessSwitch, ProcessListErrorsNameTheItem) {
  struct Case {
    const char* list;
    const char* expect;  // substring of the error text; null: no error
    int32_t entries;
  };
  const Case cases[] = {
      {"0.a", "No index delimiter ':' found in item #0.", 0},
      {":shared::audio.modUpsamplerInterpolator", "Invalid index value '' in item #0", 0},
      {"x:shared::audio.modUpsamplerInterpolator", "Invalid index value 'x' in item #0", 0},
      {"-1:shared::audio.modUpsamplerInterpolator", "Invalid index value '-1' in item #0", 0},
      {"0:shared::audio.modUpsamplerInterpolator;0:shared::audio.modDownsamplerDecimator",
       "Duplicate index value '0' used in item #1", 1},
      {"0:shared::audio.nothing", "Unable to find object 'shared::audio.nothing'", 1},
      {"0:shared::audio.fltarray", "Incompatible type of object 'shared::audio.fltarray'", 1},
      {"3:shared::audio.modUpsamplerInterpolator=x;", nullptr, 1},
  };
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    CObject* child = nullptr;
    ASSERT_EQ(root->addChild(&child, CString("audio:modProcessSwitch"), CString("sw"), false),
              nullptr);
    ASSERT_EQ(child->setAttr(CString("process-list"), CString(c.list), true), nullptr);
    CError* e = child->init();
    if (!e) e = child->initAttrs();
    if (!e) e = child->initChilds();
    auto* def = dynamic_cast<CModProcessSwitchDef*>(child);
    ASSERT_NE(def, nullptr);
    if (c.expect) {
      ASSERT_NE(e, nullptr);
      EXPECT_NE(str(CError::getText(e)).find(c.expect), std::string::npos)
          << str(CError::getText(e));
    } else {
      EXPECT_EQ(e, nullptr) << str(CError::getText(e));
    }
    EXPECT_EQ(def->entries().count(), c.entries);
    CError::free(e);
    child->destroy();
  }
  root->destroy();
}

}  // namespace
}  // namespace zun::test
