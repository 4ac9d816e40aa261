// The meter module: record periods and time stamps, level, gain-reduction, difference and
// loudness readings, read back from the visualisation collector.

#include <cmath>

#include "CAudioEnv.h"
#include "CModMeter.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

using Meter = ProcessTest;

TEST_F(Meter, RecordPeriodFollowsTheRateAt44100) {
  struct Case {
    double rate;
    uint32_t period;
  };
  const Case cases[] = {{30, 1470}, {6, 7350}, {150, 294}, {2000, 32}, {44100.0 / 1471, 1472}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Rig rig("meterEnvRate", 1, nullptr, c.rate);
    rig.run({constant(20000, 0.25)}, {100, 512});
    auto* m = unitModule<CModMeterModule>(rig.find(""));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->recordPeriod(), c.period);
    ASSERT_EQ(rig.viz.meters.size(), size_t(20000 / c.period));
    for (size_t k = 0; k < rig.viz.meters.size(); ++k)
      ASSERT_NEAR(rig.viz.meters[k].time, (double(k) + 0.5) * c.period / 44100.0, 1e-9) << k;
  }
}

TEST_F(Meter, OwnRateAndItsFallback) {
  Rig own("meter");
  own.driver.env()->vizRate = 150;  // not consulted
  own.run({constant(3000, 0.1)});
  EXPECT_EQ(unitModule<CModMeterModule>(own.find(""))->recordPeriod(), 1470u);
  ASSERT_EQ(own.viz.sources.size(), 1u);
  EXPECT_EQ(CString::compare(own.viz.sources[0], CString("plugin.modMain")), 0);

  Rig bad("meterBadFps");
  bad.run({constant(100, 0.1)});
  EXPECT_EQ(unitModule<CModMeterModule>(bad.find(""))->recordRate(), 30.0);
}

TEST_F(Meter, EnvironmentRateIsFollowedAfterEveryRecord) {
  Rig rig("meterEnvRate");
  rig.run({constant(2000, 0.1)});  // one record at 1470
  rig.driver.env()->vizRate = 150;
  rig.run({constant(3000, 0.1)});  // the period in flight ends at 2940, then 294 each
  const auto& r = rig.viz.meters;
  ASSERT_GE(r.size(), 4u);
  EXPECT_NEAR(r[1].time, (2940 - 735) / 44100.0, 1e-9);
  EXPECT_NEAR(r[2].time, (2940 + 147) / 44100.0, 1e-9);
  EXPECT_NEAR(r[3].time, (2940 + 294 + 147) / 44100.0, 1e-9);
}

TEST_F(Meter, ReadingsOfTheMeterKinds) {
  struct Case {
    const char* def;
    double in;
    double level, peak;
  };
  const Case cases[] = {
      {"meter", 0.5, 0.5, 0.5},
      {"meter", -0.25, 0.25, 0.25},
      {"meterCompression", 0.5, 2.0, 2.0},  // inverted: reciprocals
      {"meterDiff", 0.3, 2.0, 2.0},         // main over half of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    Rig rig(c.def);
    rig.run({constant(44100, c.in)});
    ASSERT_FALSE(rig.viz.meters.empty());
    EXPECT_NEAR(rig.viz.meters.back().level, c.level, 1e-6);
    EXPECT_NEAR(rig.viz.meters.back().peak, c.peak, 1e-6);
  }
}

TEST_F(Meter, GainScalesTheNextRecordWithoutARestart) {
  Rig rig("meter");
  rig.run({constant(44100, 0.5)});
  const size_t before = rig.viz.meters.size();
  const double s3 = unitModule<CModMeterModule>(rig.find(""))->stats().S3;
  rig.set("gain", 2.0);
  rig.set("peak-gain", 0.5);
  rig.run({constant(1470, 0.5)});
  ASSERT_EQ(rig.viz.meters.size(), before + 1);
  EXPECT_NEAR(rig.viz.meters.back().level, 1.0, 1e-6);
  EXPECT_NEAR(rig.viz.meters.back().peak, 0.5, 1e-6);
  EXPECT_NEAR(unitModule<CModMeterModule>(rig.find(""))->stats().S3, s3, 1e-9);
}

TEST_F(Meter, LoudnessOfAFullScaleSineAt997Hz) {
  // The loudness factor calibrates the K-weighted level so that a full-scale 997 Hz sine
  // reads its RMS value, 1/sqrt(2).
  Rig rig("meter");
  rig.driver.env()->sampleRate = 48000.0;
  ASSERT_EQ(rig.driver.setInputFormat(1), nullptr);
  rig.set("use-ebu128", 1.0);
  rig.set("rms-time", 0.4);
  rig.run({sine(96000, 997, 48000.0)});
  auto* m = unitModule<CModMeterModule>(rig.find(""));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->stats().L, 19200u);
  ASSERT_FALSE(rig.viz.meters.empty());
  EXPECT_NEAR(rig.viz.meters.back().level, 1.0 / std::sqrt(2.0), 0.005);
  EXPECT_NEAR(rig.viz.meters.back().peak, 1.0, 1e-3);
}

TEST_F(Meter, StatisticsStayOffSubnormalsAfterSilence) {
  for (const char* def : {"meter", "meterCompression"}) {
    SCOPED_TRACE(def);
    Rig rig(def);
    rig.set("rms-time", 0.001);
    rig.set("release", 0.001);
    rig.run({bursts(120000, 5, 100000)});
    const CMeterStats& s = unitModule<CModMeterModule>(rig.find(""))->stats();
    for (double v : {s.S1, s.S2, s.S3, s.S4, s.W, s.P, s.E}) EXPECT_TRUE(notSubnormal(v)) << v;
    for (const auto& r : rig.viz.meters)
      ASSERT_TRUE(notSubnormal(r.level) && notSubnormal(r.peak) && std::isfinite(r.level));
  }
}

}  // namespace
}  // namespace zun::test
