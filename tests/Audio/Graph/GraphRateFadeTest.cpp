// The fade of rate changes as the context holds it: an ask counts in the pass of its clock
// only, and the ordering rule (every asker runs before the fader in a pass) stops a debug
// build where an ask comes after the fader ran in the same pass.

#include <gtest/gtest.h>

#include "CAudioProcessContext.h"

namespace zun {
namespace {

TEST(AudioRateFade, AnAskCountsInItsOwnPassOnly) {
  CAudioRateFade fade;
  EXPECT_FALSE(fade.askedIn(0.0));
  fade.ask(0.25);
  fade.steered(0.25);
  EXPECT_TRUE(fade.askedIn(0.25));
  // The next pass (a later clock) has not asked.
  fade.steered(0.5);
  EXPECT_FALSE(fade.askedIn(0.5));
}

TEST(AudioRateFadeDeathTest, AnAskAfterTheFaderRanInThePassStopsADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds";
#else
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  CAudioRateFade fade;
  fade.steered(1.0);
  EXPECT_DEATH(fade.ask(1.0), "asked for the fade after the fader ran");
  fade.ask(2.0);  // a later pass: in order
  EXPECT_TRUE(fade.askedIn(2.0));
#endif
}

}  // namespace
}  // namespace zun
