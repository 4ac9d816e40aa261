// The crossovers of a multiband process: the low- and the high-pass of each split take the same
// input and run as one list of modules (their channels in shared vector steps). The output is,
// bit for bit, what the crossovers give run one after the other, for each steepness, with one
// and two channels, and while a new crossover frequency arrives (the low-pass through a
// crossfade between two filters, the high-pass through a coefficient glide). Where both splits
// are biquad crossovers of two channels, the second split runs as a chain a few samples behind
// the first, except while a crossfade mixes into the first split's outputs.

#include <vector>

#include "CAudioProcessMB.h"
#include "CAudioProcessTerminal.h"
#include "CModFilterIIR.h"
#include "CModProcessSwitch.h"
#include "SimdLevel.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

using Signals = std::vector<std::vector<double>>;

// Runs the crossovers one after the other while it lives.
struct CrossoversApart {
  CrossoversApart() { CAudioProcessMB::s_crossoversApart = true; }
  ~CrossoversApart() { CAudioProcessMB::s_crossoversApart = false; }
};

// The one terminal a crossover switch runs, or null.
CAudioProcessTerminalBase* crossoverTerminal(CAudioProcessBase* sub) {
  auto* sw = dynamic_cast<CModProcessSwitch*>(sub);
  if (!sw || sw->childCount() != 1) return nullptr;
  return dynamic_cast<CAudioProcessTerminalBase*>(sw->child(0));
}

class MultibandCrossovers : public ProcessTest {
protected:
  struct Render {
    Signals out;
    bool crossfadeSeen = false;  // a low-pass crossover ran two filters at the frequency change
    bool grouped = true;         // every crossover was one terminal of filter modules
    int32_t chained[3] = {};     // chained splits in the last block before, during, after
  };

  // Renders in with crossovers of the type, in chunks; after `change` frames the crossover
  // frequencies move.
  static Render run(const Signals& in, double type, int32_t chunk, size_t change) {
    Render r;
    GraphDriver driver;
    EXPECT_EQ(driver.build("shared::audio.mbCrossovers"), nullptr);
    EXPECT_EQ(driver.setInputFormat(int32_t(in.size())), nullptr);
    setParam(driver, "plugin.modMain.type", type);
    auto* mb = dynamic_cast<CAudioProcessMB*>(driver.main());
    EXPECT_NE(mb, nullptr);
    int32_t stage = 0;
    auto part = [&](size_t from, size_t to) {
      Signals piece;
      for (const auto& x : in) piece.emplace_back(x.begin() + long(from), x.begin() + long(to));
      const Signals y = render(driver, piece, chunk);
      r.out.resize(y.size());
      for (size_t c = 0; c < y.size(); ++c) r.out[c].insert(r.out[c].end(), y[c].begin(), y[c].end());
      if (mb) r.chained[stage++] = mb->chainedSplits();
    };
    part(0, change);
    driver.setElements("plugin.modMain.freqs", {700.0, 3000.0});
    // Less than the 15 ms crossfade: both filters still run.
    part(change, change + 200);
    if (mb) {
      EXPECT_EQ(mb->bandCount(), 3);
      for (int32_t b = 0; b < mb->bandCount(); ++b) {
        const CAudioMBBand* band = mb->band(b);
        for (const auto* list : {&band->lowPass, &band->highPass})
          for (CAudioProcessBase* sub : *list) {
            CAudioProcessTerminalBase* t = crossoverTerminal(sub);
            r.grouped = r.grouped && t && t->moduleCount() >= 1 &&
                        dynamic_cast<CModFilterIIRModule*>(t->unit(0)->current);
            if (t && list == &band->lowPass && t->pendingCrossfades() > 0) r.crossfadeSeen = true;
          }
      }
    }
    part(change + 200, in[0].size());
    return r;
  }
};

TEST_F(MultibandCrossovers, SplitsRunTogetherWithTheBitsOfSeparateRuns) {
  const std::vector<double> left = whiteNoise(4000, 31), right = whiteNoise(4000, 32);
  const struct {
    double type;
    const char* name;
  } types[] = {{0, "-6"}, {1, "-12"}, {2, "-24"}};
  for (const auto& t : types)
    for (const size_t channels : {size_t(1), size_t(2)})
      for (const int32_t chunk : {77, 512}) {
        SCOPED_TRACE(testing::Message() << t.name << " channels " << channels << " chunk " << chunk);
        Signals in = {left, right};
        in.resize(channels);
        Signals apart;
        {
          CrossoversApart seam;
          apart = run(in, t.type, chunk, 1501).out;
        }
        // Without AVX the chain's splits run one after the other in its place.
        Render narrowRun;
        {
          const CSimdLimitScope cap(ESimd::base);
          narrowRun = run(in, t.type, chunk, 1501);
        }
        const Render together = run(in, t.type, chunk, 1501);
        EXPECT_TRUE(together.grouped);
        EXPECT_TRUE(together.crossfadeSeen);
        // The chain: biquad splits of two channels (one stage each: -12 dB), not while the
        // first split's low-pass crossfades.
        const int32_t chains = t.type == 1 && channels == 2 ? 1 : 0;
        for (const Render* r : {&together, static_cast<const Render*>(&narrowRun)}) {
          EXPECT_EQ(r->chained[0], chains);
          EXPECT_EQ(r->chained[1], 0);
          EXPECT_EQ(r->chained[2], chains);
        }
        ASSERT_EQ(together.out.size(), channels);
        ASSERT_EQ(narrowRun.out.size(), channels);
        ASSERT_EQ(apart.size(), channels);
        for (size_t c = 0; c < channels; ++c) {
          ASSERT_EQ(together.out[c].size(), in[c].size());
          EXPECT_EQ(together.out[c], apart[c]) << c;
          EXPECT_EQ(narrowRun.out[c], apart[c]) << c;
        }
        // Not a silent or a pass-through render: the bands changed the signal.
        EXPECT_NE(together.out[0], in[0]);
        double energy = 0;
        for (double v : together.out[0]) energy += v * v;
        EXPECT_GT(energy, 1.0);
      }
}

}  // namespace
}  // namespace zun::test
