// Terminal processes: units per channel, parameter updates, the smooth-update crossfade,
// spare modules and the routing of output blocks to several links or none.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CAudioParam.h"
#include "CAudioProcessTerminal.h"
#include "driver/TestModules.h"
#include "support/GraphFixture.h"

namespace zun::test {
namespace {

using GraphTerminal = GraphDescription;

CAudioProcessTerminalBase* terminal(GraphDriver& d) {
  return dynamic_cast<CAudioProcessTerminalBase*>(d.main());
}

// Renders n frames of 1.0 on one channel in chunks of chunk frames.
std::vector<double> renderOnes(GraphDriver& d, int n, int chunk) {
  std::vector<double> in(static_cast<size_t>(n), 1.0), out(static_cast<size_t>(n), -9.0);
  const double* pin[1] = {in.data()};
  double* pout[1] = {out.data()};
  d.render(pin, pout, n, chunk);
  return out;
}

TEST_F(GraphTerminal, SmoothChangeCrossfadesAlongHalfACosine) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  GraphDriver d;
  ASSERT_EQ(d.build(def("smoothGain").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  EXPECT_EQ(renderOnes(d, 100, 100)[99], 1.0);
  const int kN = 441;  // round(0.01 s * 44100)
  EXPECT_EQ(terminal(d)->crossfadeSamples(), kN);

  CAudioParam* gain = d.collector()->acquireParam(CString("plugin.modMain.gain"));
  gain->setValue(0, nullptr, nullptr, 0.5);
  std::vector<double> out = renderOnes(d, 100, 100);
  // A second change during the crossfade waits until the running one is over.
  gain->setValue(0, nullptr, nullptr, 0.25);
  std::vector<double> rest = renderOnes(d, 1400, 100);
  out.insert(out.end(), rest.begin(), rest.end());

  const double pi = 3.141592653589793;
  // Timer: (0 + N) / fs seconds, decremented by 100 / fs per block from the next block on,
  // due on the sixth block: the restart ramp begins at sample 600.
  const int restart = 600;
  for (int n = 0; n < 1500; ++n) {
    double expected;
    if (n < kN) {
      const double c = 0.5 * std::cos(n * pi / kN);
      expected = (c + 0.5) * 1.0 + (0.5 - c) * 0.5;
    } else if (n < restart) {
      expected = 0.5;
    } else if (n < restart + kN) {
      const double c = 0.5 * std::cos((n - restart) * pi / kN);
      expected = (c + 0.5) * 0.5 + (0.5 - c) * 0.25;
    } else {
      expected = 0.25;
    }
    ASSERT_NEAR(out[size_t(n)], expected, 1e-12) << n;
  }
  EXPECT_EQ(terminal(d)->pendingCrossfades(), 0);
  EXPECT_EQ(terminal(d)->moduleCount(), 1);
  EXPECT_EQ(terminal(d)->spareCount(), 1);  // the faded-out unit waits for reuse
}

// A reset ends a crossfade at once and keeps the last value given: one that came during the
// crossfade, while its restart waited, too.
TEST_F(GraphTerminal, AResetKeepsTheLastValueWhateverCrossfadeRan) {
  ASSERT_EQ(s_loadError, nullptr);
  const struct {
    const char* label;
    std::vector<double> values;  // each given, then 100 frames rendered
    double kept;
  } cases[] = {
      {"during a crossfade", {0.5}, 0.5},
      {"while a restart waits", {0.5, 0.25}, 0.25},
      {"after two restarts", {0.5, 0.25, 2.0}, 2.0},
      {"back to the start", {0.5, 1.0}, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    GraphDriver d;
    ASSERT_EQ(d.build(def("smoothGain").c_str()), nullptr);
    ASSERT_EQ(d.setInputFormat(1), nullptr);
    renderOnes(d, 100, 100);
    CAudioParam* gain = d.collector()->acquireParam(CString("plugin.modMain.gain"));
    for (double v : c.values) {
      gain->setValue(0, nullptr, nullptr, v);
      renderOnes(d, 100, 100);
    }
    ASSERT_EQ(terminal(d)->pendingCrossfades(), 1);
    terminal(d)->reset();
    EXPECT_EQ(terminal(d)->pendingCrossfades(), 0);
    EXPECT_EQ(terminal(d)->moduleCount(), 1);
    for (double v : renderOnes(d, 1000, 100)) ASSERT_EQ(v, c.kept);
  }
}

TEST_F(GraphTerminal, PlainChangeAppliesAtTheNextChunk) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("plainGain").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  renderOnes(d, 64, 64);
  EXPECT_EQ(terminal(d)->crossfadeSamples(), 4);  // 0.0001 s without "xfade-length"
  d.collector()->acquireParam(CString("plugin.modMain.gain"))->setValue(0, nullptr, nullptr, 3.0);
  for (double v : renderOnes(d, 64, 64)) ASSERT_EQ(v, 3.0);
  auto* module = static_cast<TestGainModule*>(terminal(d)->unit(0)->current);
  EXPECT_EQ(module->updates, 2);
  // Chunks without changes run no update.
  renderOnes(d, 64, 64);
  EXPECT_EQ(module->updates, 2);
}

TEST_F(GraphTerminal, UnitsFollowTheChannelsAndReuseSpares) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("passOnly").c_str()), nullptr);
  const uint32_t groups[3] = {0, 1, 1};
  ASSERT_EQ(d.setInputFormat(3, groups), nullptr);
  std::vector<double> a(32, 1.0), b(32, 2.0), c(32, 3.0), oa(32), ob(32), oc(32);
  const double* in[3] = {a.data(), b.data(), c.data()};
  double* out[3] = {oa.data(), ob.data(), oc.data()};
  d.render(in, out, 32);
  ASSERT_EQ(terminal(d)->unitCount(), 3);
  EXPECT_EQ(terminal(d)->unit(2)->current->group, 1u);
  EXPECT_EQ(terminal(d)->unit(2)->current->slot, 2);
  EXPECT_EQ(oc, c);
  ASSERT_EQ(d.setInputFormat(2, groups), nullptr);
  d.render(in, out, 32);
  EXPECT_EQ(terminal(d)->unitCount(), 2);
  EXPECT_EQ(terminal(d)->spareCount(), 1);
  const int inits = TestPassModule::s_inits;
  ASSERT_EQ(d.setInputFormat(3, groups), nullptr);
  d.render(in, out, 32);
  EXPECT_EQ(terminal(d)->spareCount(), 0);
  EXPECT_EQ(TestPassModule::s_inits, inits + 1);  // the spare's init runs again
  EXPECT_EQ(oc, c);
}

TEST_F(GraphTerminal, OutputBlocksReachEveryLinkOrGoBackToThePool) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("passOnly").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  CAudioProcessBase* pass = d.main();
  // Two more destinations: three links in all.
  CAudioProcessBase* extra[2];
  for (CAudioProcessBase*& e : extra) {
    e = poolNew<CAudioProcessBase>();
    pass->addOutput(e, 0, 0);
  }
  std::vector<double> x(16, 0.5), y(16);
  const double* in[1] = {x.data()};
  double* out[1] = {y.data()};
  d.render(in, out, 16);
  const double* block = extra[0]->port0()->links[0]->channels[0].ch.buffer;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(extra[1]->port0()->links[0]->channels[0].ch.buffer, block);
  // The driver's output released its use; the two others still hold theirs.
  EXPECT_EQ(audioBufferHeader(block)->useCount, 2u);
  for (CAudioProcessBase* e : extra) {
    e->prepareInputs();
    e->releaseInputs();
  }
  // Back on the free list of its class (a larger free block may have stood in for a small
  // request).
  EXPECT_EQ(d.pool()->freeHead(audioBufferHeader(block)->sizeClass), block);

  // Without links every output block returns to the pool in the same chunk.
  for (CAudioProcessBase* e : extra) pass->removeOutput(e, 0, 0);
  pass->removeOutput(d.output(), 0, 0);
  d.render(in, out, 16);
  const int32_t free0 = d.pool()->freeCount(0);
  d.render(in, out, 16);
  EXPECT_EQ(d.pool()->freeCount(0), free0);
  for (CAudioProcessBase* e : extra) poolDelete(e);
}

}  // namespace
}  // namespace zun::test
