// Opening and closing instances as a strict validator does: many in a row through both
// ways of reaching the component, and several at once on several threads.

#include <gtest/gtest.h>

#include <thread>

#include "support/HostSuite.h"

namespace hosttest {
namespace {

using HostLifecycle = HostSuite;

TEST_P(HostLifecycle, OpensAndClosesAHundredInstancesEitherWay) {
  for (zun::EHostEntry way : {zun::EHostEntry::factory, zun::EHostEntry::entry}) {
    std::string why;
    AudioComponent c = loadComponent(GetParam(), way, why);
    ASSERT_NE(c, nullptr) << why;
    for (int i = 0; i < 100; ++i) {
      zun::CHostUnit unit;
      ASSERT_EQ(unit.open(c), nullptr) << "instance " << i;
      // Every other one is initialised too, so both kinds of close are taken.
      if (i % 2) {
        CError* e = unit.configure(48000, 2, 512);
        ASSERT_EQ(e, nullptr) << errorText(e);
      }
    }
  }
}

TEST_P(HostLifecycle, ConcurrentInstancesOnSeveralThreadsRenderIndependently) {
  constexpr int kThreads = 4;
  const Planes in = makeSignal(Signal::sine, 2, 4096, 48000);
  // Reference: one instance alone.
  Planes expected;
  {
    zun::CHostUnit unit;
    openUnit(unit, 48000, 2, 256);
    ASSERT_EQ(renderAll(unit, in, 256, expected), nullptr);
  }
  std::vector<Planes> outs(kThreads);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        zun::CHostUnit unit;
        if (CError* e = unit.open(component)) {
          errors[t] = errorText(e);
          return;
        }
        if (CError* e = unit.configure(48000, 2, 256)) {
          errors[t] = errorText(e);
          return;
        }
        if (CError* e = renderAll(unit, in, 256, outs[t])) {
          errors[t] = errorText(e);
          return;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(errors[t], "") << "thread " << t;
    ASSERT_EQ(outs[t].size(), expected.size()) << "thread " << t;
    for (size_t c = 0; c < expected.size(); ++c)
      EXPECT_EQ(firstBeyond(outs[t][c], expected[c], noiseTolerance(GetParam())), -1)
          << "thread " << t << ", channel " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostLifecycle, testing::ValuesIn(suiteComponents()), caseName);

}  // namespace
}  // namespace hosttest
