// A source switching on or off while a builder is current: the render block only hands
// the switch over, the builder sets the enable parameter; what the builder finds is the
// source's last state. A collector that goes with its job posted leaves nothing behind.

#include <gtest/gtest.h>

#include "CAudioBuilder.h"
#include "CAudioVizCollector.h"
#include "support/VizCollectorTestSupport.h"

namespace zun {
namespace {

using test::CountedMeter;
using test::VizInstance;

// A builder driven by hand, current while the fixture lives.
class VizEnableHandOver : public ::testing::Test {
protected:
  void SetUp() override {
    CountedMeter::live = 0;
    CAudioBuilder::setCurrent(&builder);
  }
  void TearDown() override {
    CAudioBuilder::setCurrent(nullptr);
    EXPECT_EQ(CountedMeter::live, 0);
  }
  CAudioBuilder builder;
};

TEST_F(VizEnableHandOver, TheBuilderSetsTheEnableParameterTheBlockAskedFor) {
  VizInstance a(false);
  auto* source = a.viz->acquireSource(CString("m"));
  a.viz->addLocalListener(source);
  a.renderBlock();
  EXPECT_EQ(source->listeners, 1);
  EXPECT_FALSE(a.enableHasValues("m"));  // not set on the render thread
  EXPECT_TRUE(builder.busy());
  EXPECT_EQ(builder.runPending(), 1);
  EXPECT_EQ(a.enableValue("m"), 1.0);

  // Off and on again before the builder runs: it sets the last state, once.
  a.viz->removeLocalListener(source);
  a.renderBlock();
  a.viz->addLocalListener(source);
  a.renderBlock();
  EXPECT_EQ(builder.runPending(), 1);
  EXPECT_EQ(a.enableValue("m"), 1.0);

  a.viz->removeLocalListener(source);
  a.renderBlock();
  EXPECT_EQ(a.enableValue("m"), 1.0);
  builder.runPending();
  EXPECT_EQ(a.enableValue("m"), 0.0);
  EXPECT_FALSE(builder.busy());
}

TEST_F(VizEnableHandOver, ASwitchWhileTheBuilderRunsIsPostedAgain) {
  VizInstance a(false);
  auto* source = a.viz->acquireSource(CString("m"));
  auto* other = a.viz->acquireSource(CString("n"));
  a.viz->addLocalListener(source);
  a.renderBlock();
  // The job is posted; a second source switching before it runs joins the same build.
  a.viz->addLocalListener(other);
  a.renderBlock();
  EXPECT_EQ(builder.runPending(), 1);
  EXPECT_EQ(a.enableValue("m"), 1.0);
  EXPECT_EQ(a.enableValue("n"), 1.0);
  EXPECT_EQ(builder.runPending(), 0);
}

TEST_F(VizEnableHandOver, ACollectorGoingWithItsJobPostedLeavesNothingBehind) {
  {
    VizInstance a(false);
    auto* source = a.viz->acquireSource(CString("m"));
    a.viz->addLocalListener(source);
    a.renderBlock();
    EXPECT_TRUE(builder.busy());
  }
  // The abandoned job builds nothing and is freed by the builder.
  EXPECT_EQ(builder.runPending(), 1);
  EXPECT_FALSE(builder.busy());
}

}  // namespace
}  // namespace zun
