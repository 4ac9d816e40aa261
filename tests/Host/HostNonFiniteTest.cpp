// NaN and infinite input samples, in every algorithm and oversampling setting and in
// several block sizes: the output stays finite and equals the output of the same input
// with those samples silenced (up to the noise floor), so nothing is poisoned until a reset.

#include <gtest/gtest.h>

#include "support/HostSuite.h"

namespace hosttest {
namespace host_non_finite_test {

using HostNonFinite = HostSuite;

constexpr double kRate = 48000;
constexpr size_t kFrames = 12000;
const UInt32 kBlocks[] = {64, 500, 4096};

// Every value of an enumerated parameter with steps values, or the effect's own setting
// when it has no such parameter.
struct Setting {
  zun::SHostParam param;
  bool present = false;
  int steps = 1;
  float value(int k) const { return steps > 1 ? float(k) / float(steps - 1) : 0.0f; }
};

TEST_P(HostNonFinite, SamplesAreTakenAsSilenceInEveryAlgorithmAndOversampling) {
  const double tolerance = noiseTolerance(GetParam());
  zun::CHostUnit probe;
  openUnit(probe, kRate, 2, 512);
  Setting algorithm, oversampling;
  algorithm.present = probe.findParameter("Algorit", algorithm.param);
  oversampling.present = probe.findParameter("Oversmp", oversampling.param);
  // Legacy .. Reserve; Auto, 1X, 2X, 4X, 8X.
  if (algorithm.present) algorithm.steps = 5;
  if (oversampling.present) oversampling.steps = 5;
  const Planes in = makeSignal(Signal::nonFinite, 2, kFrames, kRate, 3);
  const Planes silenced = finiteAsZero(in);
  std::vector<std::string> seen;
  for (int a = 0; a < algorithm.steps; ++a) {
    for (int o = 0; o < oversampling.steps; ++o) {
      auto configure = [&](zun::CHostUnit& unit, UInt32 block, std::string& label) {
        openUnit(unit, kRate, 2, block);
        // Offline, a changed algorithm or factor is in force from the next block on, so
        // renders in different block sizes compare sample for sample.
        ASSERT_EQ(unit.setOffline(true), nullptr);
        label.clear();
        for (auto [setting, k] : {std::pair{&algorithm, a}, std::pair{&oversampling, o}}) {
          if (!setting->present) continue;
          ASSERT_EQ(unit.setParameter(setting->param.id, setting->value(k)), nullptr);
          std::string text;
          ASSERT_EQ(unit.valueToText(setting->param.id, setting->value(k), text), nullptr);
          label += setting->param.name + "=" + text + " ";
        }
      };
      Planes reference;
      std::string label;
      {
        zun::CHostUnit unit;
        configure(unit, 512, label);
        CError* e = renderAll(unit, silenced, 512, reference);
        ASSERT_EQ(e, nullptr) << errorText(e);
      }
      seen.push_back(label);
      for (UInt32 block : kBlocks) {
        SCOPED_TRACE(testing::Message() << label << "block " << block);
        expectCleanRender([&](zun::CHostUnit& unit) { configure(unit, block, label); }, in, block,
                          reference, tolerance);
        if (HasFatalFailure()) return;
      }
    }
  }
  // The steps named every setting once.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

INSTANTIATE_TEST_SUITE_P(Components, HostNonFinite, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace host_non_finite_test
}  // namespace hosttest
