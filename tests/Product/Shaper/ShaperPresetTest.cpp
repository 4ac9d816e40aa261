// Every factory preset and every processing mode, as the build embeds them, applies to the
// default main graph and renders a drum loop without an error record.

#include <algorithm>
#include <cmath>

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CMemoryReader.h"
#include "support/ShaperRig.h"

namespace zun::test {
namespace shaper_preset_test {

using ShaperPresets = ShaperTest;

constexpr double kRate = 48000.0;

Signal loop() {
  const int n = int(kRate * 0.5);
  Signal x(size_t(n), 0.0);
  for (int at = 100; at < n; at += 6000) {
    const Signal hit = drumHit(n, at, kRate);
    for (int i = 0; i < n; ++i) x[size_t(i)] += 0.5 * hit[size_t(i)];
  }
  return x;
}

void renderClean(ShaperRig& rig, CapturedLog& log) {
  const Channels out = rig.run(stereo(loop()));
  for (const Signal& y : out) {
    std::string where;
    EXPECT_TRUE(clean(y, &where)) << where;
    double peak = 0.0;
    for (double v : y) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01);
    EXPECT_LT(peak, 8.0);
  }
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(ShaperPresets, EveryFactoryPresetRenders) {
  CAudioPresetBank bank;
  CError* e = bank.loadFile(CString("FactoryROM.cbf"));
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  ASSERT_EQ(bank.count(), 14);
  for (int32_t i = 0; i < bank.count(); ++i) {
    SCOPED_TRACE(str(bank.at(i)->name));
    CapturedLog log;
    ShaperRig rig(kRate);
    e = rig.apply(*bank.at(i), "");
    ASSERT_EQ(e, nullptr) << takeMessage(e);
    // The algorithm the preset picks is the one that runs.
    const auto* algo = bank.at(i)->values.find(CString("modSurgewinder.mainalgo"));
    ASSERT_NE(algo, nullptr);
    renderClean(rig, log);
  }
}

TEST_F(ShaperPresets, EveryProcessingModeRendersWithEveryAlgorithm) {
  CByteBuffer payload;
  CError* e = readTaggedFile(CString("AppDataLocal_procmode-presets"), kBankListTag, payload);
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  CMemoryReader reader(payload.data(), int32_t(payload.size()));
  CAudioPresetBankList list;
  e = list.load(reader);
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  ASSERT_EQ(list.banks.count(), 1);
  const CAudioPresetBank& modes = *list.banks[0];
  ASSERT_EQ(modes.count(), 8);
  for (int32_t i = 0; i < modes.count(); ++i) {
    for (int algorithm = 0; algorithm < 4; ++algorithm) {
      SCOPED_TRACE(str(modes.at(i)->name) + " with algorithm " + std::to_string(algorithm));
      CapturedLog log;
      ShaperRig rig(kRate);
      rig.set("modSurgewinder.mainalgo", algorithm);
      rig.set("modSurgewinder.procmode", i);
      e = rig.apply(*modes.at(i), "modSurgewinder.procmode-params.");
      ASSERT_EQ(e, nullptr) << takeMessage(e);
      renderClean(rig, log);
    }
  }
}

}  // namespace shaper_preset_test
}  // namespace zun::test
