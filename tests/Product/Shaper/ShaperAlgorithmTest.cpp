// The four transient algorithms on a synthetic drum hit: raising the transient gain lifts the
// attack (the first 10 ms) against the body of the hit, cutting it lowers the attack; "Precise
// B" at 0 dB gives back its input. The detectors follow the hit without look-ahead, so the
// gain is in place after a fraction of a millisecond and holds for the transient length: the
// measure is the level change of the attack window against that of the later body
// (100 to 200 ms), both as output over input energy of the same window.

#include <algorithm>
#include <cmath>

#include "support/ShaperRig.h"

namespace zun::test {
namespace {

using ShaperAlgorithm = ShaperTest;

constexpr double kRate = 48000.0;
constexpr int kHitAt = 4800;
constexpr int kWindow = 480;  // 10 ms

struct Algorithm {
  const char* name;
  int index;
};
const Algorithm kAlgorithms[] = {{"Legacy", 0}, {"Precise", 1}, {"Precise U", 2}, {"Precise B", 3}};

Channels render(int algorithm, double transientDb, int32_t* latency = nullptr) {
  ShaperRig rig(kRate);
  rig.set("modSurgewinder.mainalgo", algorithm);
  rig.set("modSurgewinder.surgewind", dbToGain(transientDb));
  const Signal x = drumHit(int(kRate * 0.3), kHitAt, kRate);
  const Channels out = rig.run(stereo(x));
  if (latency) *latency = rig.latency();
  return out;
}

// Output over input energy in dB of [from, from + count) after the hit.
double gainDb(const Signal& out, const Signal& in, int latency, int from, int count) {
  double eo = 0.0, ei = 0.0;
  for (int i = kHitAt + from; i < kHitAt + from + count; ++i) {
    eo += out[size_t(i + latency)] * out[size_t(i + latency)];
    ei += in[size_t(i)] * in[size_t(i)];
  }
  return 10.0 * std::log10(eo / ei);
}

TEST_F(ShaperAlgorithm, TransientGainShapesTheAttack) {
  const Signal x = drumHit(int(kRate * 0.3), kHitAt, kRate);
  for (const Algorithm& a : kAlgorithms) {
    SCOPED_TRACE(a.name);
    for (double db : {12.0, -12.0}) {
      int32_t latency = -1;
      const Channels out = render(a.index, db, &latency);
      ASSERT_GE(latency, 0);
      for (int ch = 0; ch < 2; ++ch) {
        std::string where;
        ASSERT_TRUE(clean(out[size_t(ch)], &where)) << where;
        const double attack = gainDb(out[size_t(ch)], x, latency, 0, kWindow);
        const double body = gainDb(out[size_t(ch)], x, latency, 4800, 4800);
        if (db > 0) {
          EXPECT_GT(attack - body, 1.0) << "attack " << attack << " dB, body " << body << " dB";
        } else {
          EXPECT_LT(attack - body, -1.0) << "attack " << attack << " dB, body " << body << " dB";
        }
      }
    }
  }
}

TEST_F(ShaperAlgorithm, PreciseBAtZeroDecibelsPassesTheSignal) {
  for (const Signal& x : {drumHit(int(kRate * 0.3), kHitAt, kRate), noise(int(kRate * 0.3), 8u)}) {
    ShaperRig rig(kRate);
    rig.set("modSurgewinder.mainalgo", 3);
    rig.set("modSurgewinder.surgewind", 1.0);
    const Channels out = rig.run(stereo(x), {512, 17});
    const int32_t latency = rig.latency();
    ASSERT_GE(latency, 0);
    for (int ch = 0; ch < 2; ++ch) {
      double worst = 0.0;
      for (size_t i = size_t(latency); i < x.size(); ++i)
        worst = std::max(worst, std::fabs(out[size_t(ch)][i] - x[i - size_t(latency)]));
      EXPECT_LT(worst, 1e-9) << "latency " << latency;
    }
  }
}

}  // namespace
}  // namespace zun::test
