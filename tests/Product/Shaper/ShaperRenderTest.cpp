// The default main graph of the product rendered through the graph driver: clean output for
// hard signals at the usual rates, silence in gives silence out, and the output does not
// depend on how the host cuts the signal into chunks.

#include <algorithm>
#include <cmath>

#include "support/ShaperRig.h"

namespace zun::test {
namespace {

using ShaperRender = ShaperTest;

// One second of each signal the output must stay clean for.
std::vector<std::pair<const char*, Signal>> hardSignals(double fs) {
  const int n = int(fs);
  Signal impulses(size_t(n), 0.0);
  for (int i = 100; i < n; i += 4801) impulses[size_t(i)] = 1.0;
  return {{"silence", Signal(size_t(n), 0.0)},
          {"noise", noise(n, 5u, 1.0)},
          {"sine 20 Hz", sine(n, 20.0, fs, 1.0)},
          {"impulses", impulses}};
}

TEST_F(ShaperRender, DefaultGraphStaysCleanAtEveryRate) {
  for (double fs : {44100.0, 48000.0, 96000.0}) {
    for (const auto& [name, x] : hardSignals(fs)) {
      SCOPED_TRACE(std::to_string(int(fs)) + " Hz, " + name);
      CapturedLog log;
      ShaperRig rig(fs);
      ASSERT_TRUE(rig.built);
      const Channels out = rig.run(stereo(x), {512});
      EXPECT_EQ(rig.driver.outputChannels(), 2u);
      for (const Signal& ch : out) {
        std::string where;
        EXPECT_TRUE(clean(ch, &where)) << where;
        double peak = 0.0;
        for (double v : ch) peak = std::max(peak, std::fabs(v));
        if (std::string(name) == "silence") {
          EXPECT_EQ(peak, 0.0);
        } else {
          // The default transient gain is +6 dB; nothing runs away.
          EXPECT_GT(peak, 0.01);
          EXPECT_LT(peak, 8.0);
        }
      }
      EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
  }
}

// Settings that change what runs: the algorithms and oversampling.
struct Setting {
  const char* name;
  std::vector<std::pair<const char*, double>> values;
};

const Setting kSettings[] = {
    {"default", {}},
    {"Precise", {{"modSurgewinder.mainalgo", 1}}},
    {"Precise U", {{"modSurgewinder.mainalgo", 2}}},
    {"Precise B", {{"modSurgewinder.mainalgo", 3}, {"modSurgewinder.surgewind", dbToGain(-9)}}},
    {"4X half-band", {{"oversampling", 3}}},
    {"2X linear-phase", {{"oversampling", 2}, {"lp-oversampling-enable", 1}}},
    {"mid/side, out gain", {{"modOutGain.gain", dbToGain(-3)}}},
};

TEST_F(ShaperRender, ChunkSizesDoNotChangeTheOutput) {
  const double fs = 48000.0;
  Signal x(size_t(fs * 0.4), 0.0);
  for (int at : {200, 6000, 13000}) {
    const Signal hit = drumHit(int(x.size()), at, fs);
    for (size_t i = 0; i < x.size(); ++i) x[i] += hit[i];
  }
  const Channels in = {x, noise(int(x.size()), 3u, 0.3)};
  const std::vector<std::vector<int>> chunkings = {{1}, {7, 300}, {512, 5, 64}, {333}};
  for (const Setting& s : kSettings) {
    SCOPED_TRACE(s.name);
    auto prepare = [&](ShaperRig& rig) {
      for (const auto& [param, value] : s.values) rig.set(param, value);
      if (std::string(s.name).rfind("mid/side", 0) == 0)
        rig.setElements("io-params.ms-pairs", {1, 1});
    };
    ShaperRig reference(fs);
    prepare(reference);
    const Channels expected = reference.run(in, {512});
    for (const std::vector<int>& chunks : chunkings) {
      SCOPED_TRACE(chunks.front());
      ShaperRig rig(fs);
      prepare(rig);
      const Channels out = rig.run(in, chunks);
      for (int ch = 0; ch < 2; ++ch) {
        size_t first = x.size();
        for (size_t i = 0; i < x.size() && first == x.size(); ++i)
          if (out[size_t(ch)][i] != expected[size_t(ch)][i]) first = i;
        EXPECT_EQ(first, x.size())
            << "channel " << ch << " differs first at " << first << ": " << out[size_t(ch)][first]
            << " vs " << expected[size_t(ch)][first];
      }
    }
  }
}

}  // namespace
}  // namespace zun::test
