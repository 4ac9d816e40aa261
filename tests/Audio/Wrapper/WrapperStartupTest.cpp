// Start-up of the plug-in instance from the product's shared description: what it reads
// from the project object, the errors of a project it cannot run with, the host
// parameters it binds, and an instance whose start-up failed staying inert.

#include <gtest/gtest.h>

#include <cstring>

#include "CAudioEnv.h"
#include "CAudioExtParam.h"
#include "support/WrapperTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

class WrapperStartup : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(ensureApplication()); }
};

TEST_F(WrapperStartup, ProductDescriptionBuildsTheInstance) {
  TestWrapper w;
  ASSERT_EQ(w.start(), "");
  EXPECT_TRUE(w.isInitOk());
  EXPECT_TRUE(w.isInitialised());
  EXPECT_EQ(utf8(w.getAppName()), "Surgewinder");
  EXPECT_EQ(utf8(w.getAppVendor()), "Tembrik");
  EXPECT_EQ(w.getInternalChannelCount(), 8);
  EXPECT_EQ(w.getGroupCount(), 8);
  EXPECT_EQ(w.getVersionMajor(), 1);
  EXPECT_EQ(w.getVersionMinor(), 15);
  EXPECT_EQ(w.getVersionPatch(), 0);
  EXPECT_EQ(w.getVersionNumber(), 0x010F00u);
  // The plug-in code's four characters, first one highest.
  const std::string code = utf8(project()->getAttrString(CString("plugin-code")));
  ASSERT_EQ(code.size(), 4u);
  const uint32_t expected = (uint32_t(uint8_t(code[0])) << 24) |
                            (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
                            uint32_t(uint8_t(code[3]));
  EXPECT_EQ(w.getPluginCode(), expected);
  EXPECT_TRUE(w.getHasTail());
  EXPECT_DOUBLE_EQ(w.getTailSeconds(), 0.4);
  EXPECT_FALSE(w.usesSidechain());
  // Counts after start-up, and the environment left inactive.
  EXPECT_EQ(w.getInputChannelCount(), 1);
  EXPECT_EQ(w.getOutputChannelCount(), 1);
  EXPECT_EQ(w.getSidechainChannelCount(), 0);
  EXPECT_EQ(w.environment()->active, 0);
  // Real-time oversampling mode: auto-oversampling-rtmode 1 gives 0.
  EXPECT_EQ(w.getOversamplingMode(), 0);
  ASSERT_NE(w.getBaseConnector(), nullptr);
}

TEST_F(WrapperStartup, HostParametersKnowTheirIdsAndTheInstance) {
  TestWrapper w;
  ASSERT_EQ(w.start(), "");
  CAudioExtParamList* list = w.getExtParamList();
  ASSERT_EQ(list->count(), 43);
  struct Row {
    int32_t id;
    const char* param;
    int32_t group;
    const char* name;
  };
  const Row rows[] = {
      {0, "plugin.modMain.bypass-enable", 0, "Bypass"},
      {1, "plugin.modMain.oversampling", 0, "Oversmp"},
      {2, "plugin.modMain.modSurgewinder.mainalgo", 0, "Algorit"},
      {3, "plugin.modMain.modSurgewinder.detectdelay", 0, "1DetDly"},
      {15, "plugin.modMain.modSurgewinder.surgewind", 1, "2SgWind"},
      {42, "plugin.modMain.modSurgewinder.transdecay", 3, "4TrDcay"},
  };
  for (const Row& r : rows) {
    CAudioExtParam* ext = list->at(r.id);
    ASSERT_NE(ext, nullptr) << r.id;
    EXPECT_EQ(ext->hostIndex, uint32_t(r.id));
    EXPECT_EQ(ext->hostBridge, static_cast<CAudioExtParamHostBridge*>(&w));
    EXPECT_EQ(ext->group(), r.group) << r.id;
    EXPECT_EQ(utf8(ext->hostName()), r.name);
    EXPECT_EQ(utf8(ext->param()->name()), r.param);
  }
}

TEST_F(WrapperStartup, VersionTexts) {
  struct Case {
    const char* text;
    bool ok;
    int32_t major, minor, patch;
  };
  const Case cases[] = {
      {"1.15", true, 1, 15, 0}, {"1..2", true, 1, 2, 0},  {"2.3.4", true, 2, 3, 4},
      {"0x2.1", true, 2, 1, 0}, {"1", false, 0, 0, 0},    {"1.2.3.4", false, 0, 0, 0},
      {"1.x", false, 0, 0, 0},  {"1.-2", false, 0, 0, 0}, {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ProjectScope scope({{"app-version", c.text}});
    TestWrapper w;
    const std::string error = w.start();
    if (c.ok) {
      EXPECT_EQ(error, "") << c.text;
      EXPECT_EQ(w.getVersionMajor(), c.major) << c.text;
      EXPECT_EQ(w.getVersionMinor(), c.minor) << c.text;
      EXPECT_EQ(w.getVersionPatch(), c.patch) << c.text;
    } else {
      EXPECT_EQ(error, std::string("Invalid version specification in string '") + c.text + "'.");
      EXPECT_FALSE(w.isInitOk());
    }
  }
}

TEST_F(WrapperStartup, PluginCodes) {
  {
    ProjectScope scope({{"plugin-code", "abcd"}});
    TestWrapper w;
    ASSERT_EQ(w.start(), "");
    EXPECT_EQ(w.getPluginCode(), 0x61626364u);
  }
  for (const char* bad : {"abc", "abcde", ""}) {
    ProjectScope scope({{"plugin-code", bad}});
    TestWrapper w;
    EXPECT_EQ(w.start(), std::string("Invalid plug-in code in string '") + bad + "'.");
  }
}

TEST_F(WrapperStartup, ProjectValuesOutsideTheirRanges) {
  struct Case {
    const char* attr;
    const char* value;
    const char* error;  // "" when accepted
  };
  const char* kChannels = "Invalid 'plugin-intchannel-count' attribute value.";
  const char* kGroups = "Invalid 'plugin-group-count' attribute value.";
  const Case cases[] = {
      {"plugin-intchannel-count", "0", kChannels},
      {"plugin-intchannel-count", "17", kChannels},
      {"plugin-intchannel-count", "", kChannels},
      {"plugin-intchannel-count", "16", ""},
      {"plugin-group-count", "9", kGroups},
      {"plugin-group-count", "0", kGroups},
      {"plugin-group-count", "1", ""},
      {"app-vendor", "", "Vendor name is empty."},
  };
  for (const Case& c : cases) {
    ProjectScope scope({{c.attr, c.value}});
    TestWrapper w;
    EXPECT_EQ(w.start(), c.error) << c.attr << "=" << c.value;
  }
  // The name is checked before the vendor.
  ProjectScope scope({{"app-name", ""}, {"app-vendor", ""}});
  TestWrapper w;
  EXPECT_EQ(w.start(), "Plug-in name is empty.");
}

TEST_F(WrapperStartup, TailTexts) {
  struct Case {
    const char* text;
    bool hasTail;
    double seconds;
  };
  const Case cases[] = {{"", false, 0.0}, {"1.25", true, 1.25}, {"soon", true, 0.4}};
  for (const Case& c : cases) {
    ProjectScope scope({{"plugin-tail", c.text}});
    TestWrapper w;
    ASSERT_EQ(w.start(), "") << c.text;
    EXPECT_EQ(w.getHasTail(), c.hasTail) << c.text;
    EXPECT_DOUBLE_EQ(w.getTailSeconds(), c.seconds) << c.text;
  }
}

TEST_F(WrapperStartup, AFailedStartUpLeavesAnInertInstance) {
  ProjectScope scope({{"plugin-group-count", "12"}});
  TestWrapper w;
  ASSERT_NE(w.start(), "");
  EXPECT_FALSE(w.isInitOk());
  EXPECT_FALSE(w.isInitialised());
  // Nothing runs the half-built graph: render writes silence, activation does nothing,
  // the state cannot be taken or given.
  w.activate();
  w.setOutputFormat(2, false, false);
  float left[64], right[64];
  std::fill(left, left + 64, 1.0f);
  std::fill(right, right + 64, 1.0f);
  void* outs[2] = {left, right};
  float in[64] = {};
  const void* ins[2] = {in, in};
  w.queue(0, 3);
  w.process(ins, outs, 64);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(left[i], 0.0f);
    EXPECT_EQ(right[i], 0.0f);
  }
  EXPECT_TRUE(w.deliveries.empty());
  EXPECT_EQ(w.eventsLeft(), 0);
  CByteBuffer blob;
  EXPECT_NE(takeMessage(w.saveState(blob, true, false)), "");
  EXPECT_EQ(blob.size(), 0u);
  const uint8_t bytes[32] = {};
  EXPECT_NE(takeMessage(w.restoreState(bytes, sizeof(bytes), true, false)), "");
  w.deactivate();
}

TEST_F(WrapperStartup, EveryInstanceGetsTheNextNoiseSeed) {
  // The reference generator, step by step from the formula.
  struct Ref {
    uint64_t a, b, c;
    uint64_t step() {
      auto rotl = [](uint64_t v) { return (v << 32) | (v >> 32); };
      const uint64_t x = a * (2 * b + 1);
      c = c + 0xAAAAAAAAAAAAAAAAull + rotl(x);
      b = b + 0x5555555555555555ull + x;
      const uint64_t out = rotl(x) ^ b;
      a = x ^ c;
      return out;
    }
  };
  auto seeded = [](uint64_t n) {
    Ref r{n, 0, 0};
    for (int i = 0; i < 5; ++i) r.step();
    return r;
  };
  TestWrapper first;
  TestWrapper second;
  // The first instance's number, found from its state; the second has the next one.
  const CAudioNoiseState s1 = *first.noiseFloorState();
  uint64_t n = 0;
  for (uint64_t k = 1; k < 100000 && !n; ++k) {
    const Ref r = seeded(k);
    if (r.a == s1.x && r.b == s1.w && r.c == s1.u) n = k;
  }
  ASSERT_NE(n, 0u);
  const Ref r2 = seeded(n + 1);
  const CAudioNoiseState s2 = *second.noiseFloorState();
  EXPECT_EQ(s2.x, r2.a);
  EXPECT_EQ(s2.w, r2.b);
  EXPECT_EQ(s2.u, r2.c);
  // The first values the instance's noise floor gives: four per step, lowest lane first.
  Ref ref = seeded(n);
  double got[10];
  fillNoiseFloor(first.noiseFloorState(), got, 10);
  for (int s = 0; s < 3; ++s) {
    const uint64_t out = ref.step();
    for (int lane = 0; lane < 4 && s * 4 + lane < 10; ++lane) {
      const double v =
          double((out >> (16 * lane)) & 0xFFFF) * 6.938893903907228e-18 - 2.2737367544323206e-13;
      EXPECT_EQ(got[s * 4 + lane], v) << s * 4 + lane;
    }
  }
}

}  // namespace
