// Parameter definitions: attribute checks with their error texts, flags, state names,
// switches and defaults; the description's data set round trip and its errors.

#include <gtest/gtest.h>

#include <string>

#include "CAudioParamDef.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "support/ParamTestSupport.h"

namespace zun::test {
namespace {

int g_defCounter = 0;
std::string nextName() {
  return "def" + std::to_string(g_defCounter++);
}

TEST(ParamDefTest, DefinitionErrors) {
  const struct {
    Attrs attrs;
    const char* message;
  } cases[] = {
      {{{"converter", "shared::audio.paramcvt.real"}, {"def-values", "0"}},
       "Invalid element size  specified."},
      {{{"element-size", "0"}}, "Invalid element size 0 specified."},
      {{{"element-size", "2"}, {"data-type", "string"}},
       "Invalid element size 2 for non-float data specified."},
      {{{"element-size", "3"},
        {"converter", "shared::audio.paramcvt.real"},
        {"converter2", "shared::audio.paramcvt.real"}},
       "Audio parameter converter '' not found."},
      {{{"element-size", "1"}, {"converter", "shared::audio.paramcvt.nothing"}},
       "Audio parameter converter 'shared::audio.paramcvt.nothing' not found."},
      {{{"element-size", "1"}, {"converter", "shared::defs"}},
       "Audio parameter converter 'shared::defs' not found."},
      {{{"element-size", "2"},
        {"converter", "shared::audio.paramcvt.real"},
        {"converter2", "shared::audio.paramcvt.real"},
        {"min-values", "0"}},
       "Not enough minimum values defined 1 (should be 2)."},
      {{{"element-size", "1"}, {"converter", "shared::audio.paramcvt.real"}, {"min-values", "0"}},
       "Not enough maximum values defined 0 (should be 1)."},
      {{{"element-size", "1"},
        {"converter", "shared::audio.paramcvt.real"},
        {"min-values", "0"},
        {"max-values", "0"}},
       "Zero default min-max values difference detected in element 0."},
      {{{"element-size", "1"},
        {"converter", "shared::audio.paramcvt.real"},
        {"min-values", "0"},
        {"max-values", "1"}},
       "No default values specified."},
      {{{"element-size", "1"},
        {"converter", "shared::audio.paramcvt.real"},
        {"min-values", "0"},
        {"max-values", "1"},
        {"def-values", "x"}},
       "Default values parsing error."},
      {{{"element-size", "1"},
        {"converter", "shared::audio.paramcvt.enum"},
        {"min-values", "0"},
        {"max-values", "7"},
        {"state-names", "@/no-such-list"},
        {"def-values", "0"}},
       "No state names data available in '@/no-such-list'."},
  };
  for (const auto& c : cases) {
    CError* e = nullptr;
    makeDef(nextName().c_str(), c.attrs, &e);
    EXPECT_EQ(takeMessage(e), c.message);
  }
}

TEST(ParamDefTest, ProductDefinitionsFillTheirDescriptions) {
  CError* e = nullptr;
  CAudioParamDef* algo =
      makeDef("mainalgo",
              {{"element-size", "1"},
               {"converter", "shared::audio.paramcvt.enum"},
               {"converter2", ""},
               {"min-values", "0"},
               {"max-values", "4"},
               {"is-single-group", "true"},
               {"is-storable", "true"},
               {"visual-name", "Algorithm"},
               {"state-names", "Legacy;Precise;Precise U|PrecisU;Precise B|PrecisB"},
               {"def-values", "Precise U"}},
              &e);
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  const CAudioParamInfo& info = algo->info();
  EXPECT_EQ(info.dataType, 0);
  EXPECT_TRUE(info.singleGroup);
  EXPECT_TRUE(info.storable);
  EXPECT_TRUE(info.global);
  EXPECT_FALSE(info.persistent);
  EXPECT_EQ(str(info.visualName), "Algorithm");
  EXPECT_EQ(str(info.name), str(algo->getFullName()));
  ASSERT_EQ(info.stateNames.count(), 4);
  const char* shorts[] = {"Legacy", "Precise", "PrecisU", "PrecisB"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(str(info.shortStateNames.at(k)), shorts[k]);
  // Defaults may name the definition's states.
  ASSERT_EQ(info.defaultValues.groupCount(), 1);
  EXPECT_EQ(info.defaultValues.groupValues(0)[0], 2.0);

  CAudioParamDef* gain = makeDef("surgewind",
                                 {{"element-size", "1"},
                                  {"converter", "shared::audio.paramcvt.gain"},
                                  {"min-values", "-18"},
                                  {"max-values", "18"},
                                  {"is-single-element", "true"},
                                  {"is-persistent", "true"},
                                  {"is-storable", "true"},
                                  {"def-values", "6;0;-6"}},
                                 &e);
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  EXPECT_NEAR(gain->info().minima[0], std::pow(10.0, -18.0 / 20.0), 1e-12);
  EXPECT_NEAR(gain->info().maxima[0], std::pow(10.0, 18.0 / 20.0), 1e-12);
  EXPECT_FALSE(gain->info().storable);  // persistent parameters are never storable
  EXPECT_TRUE(gain->info().global);
  ASSERT_EQ(gain->info().defaultValues.groupCount(), 3);
  EXPECT_NEAR(gain->info().defaultValues.groupValues(2)[0], std::pow(10.0, -6.0 / 20.0), 1e-12);
  EXPECT_NEAR(gain->info().defaultValues.defaults()[0], std::pow(10.0, 6.0 / 20.0), 1e-12);
}

TEST(ParamDefTest, FlagsAndSwitchesAndStringLimits) {
  CError* e = nullptr;
  CAudioParamDef* text = makeDef(nextName().c_str(),
                                 {{"element-size", "1"},
                                  {"data-type", "string"},
                                  {"converter", "shared::audio.paramcvt.text"},
                                  {"min-values", "5"},
                                  {"is-global", "false"},
                                  {"def-values", "User"}},
                                 &e);
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  EXPECT_EQ(text->info().dataType, 1);
  EXPECT_EQ(text->info().minima[0], 0.0);
  EXPECT_EQ(text->info().maxima[0], 8388608.0);
  EXPECT_FALSE(text->info().global);

  // "STRING" is not "string": float data, which then needs limits.
  CAudioParamDef* upper = makeDef(nextName().c_str(),
                                  {{"element-size", "1"},
                                   {"data-type", "STRING"},
                                   {"converter", "shared::audio.paramcvt.percent"},
                                   {"min-values", "0"},
                                   {"max-values", "100"},
                                   {"switch-values", "0,x,1"},
                                   {"switch-names", "Off"},
                                   {"def-values", "Off"}},
                                  &e);
  EXPECT_EQ(takeMessage(e), "Default values parsing error.");
  EXPECT_EQ(upper->info().dataType, 0);
  EXPECT_EQ(upper->info().switchValues.count(), 0);

  CAudioParamDef* sw = makeDef(nextName().c_str(),
                               {{"element-size", "1"},
                                {"converter", "shared::audio.paramcvt.percent"},
                                {"min-values", "0"},
                                {"max-values", "100"},
                                {"switch-values", "0"},
                                {"state-names", "One|Uno|Eins;||"},
                                {"def-values", "50"}},
                               &e);
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  ASSERT_EQ(sw->info().switchValues.count(), 1);
  ASSERT_EQ(sw->info().switchNames.count(), 1);
  EXPECT_EQ(str(sw->info().switchNames.at(0)), "");
  ASSERT_EQ(sw->info().stateNames.count(), 2);
  EXPECT_EQ(str(sw->info().stateNames.at(0)), "One");
  EXPECT_EQ(str(sw->info().shortStateNames.at(0)), "Uno");
  EXPECT_EQ(str(sw->info().shortStateNames.at(1)), "");
}

struct DefValuesCase {
  int elementSize;
  const char* text;
  const char* message;  // "" for success
  std::vector<std::vector<double>> groups;
};

TEST(ParamDefTest, DefaultValueTexts) {
  const DefValuesCase cases[] = {
      {1, "0.5,1;2", "", {{0.5, 1}, {2}}},
      {2, "1 2,3 4", "", {{1, 2, 3, 4}}},
      {2, "1 2,3", "Not enough default elements at pos 5.", {}},
      {2, "1 2 3", "Default values parsing error.", {}},
      {2, "1,2 3", "Not enough default elements at pos 1.", {}},
      {1, "1 ", "", {{1}}},  // the blank reaches the converter, which reads around it
      {2, "1  2", "Default values parsing error.", {}},
  };
  for (const DefValuesCase& c : cases) {
    InfoFixture f("real", -100, 100);
    f.info.elementCount = c.elementSize;
    f.info.converters.add(converter("real"));
    f.info.minima.add(-100);
    f.info.maxima.add(100);
    CAudioParamStorage store;
    EXPECT_EQ(takeMessage(store.parseDefValues(CString(c.text), f.info)), c.message) << c.text;
    if (*c.message) continue;
    ASSERT_EQ(store.groupCount(), static_cast<int32_t>(c.groups.size())) << c.text;
    for (size_t g = 0; g < c.groups.size(); ++g) {
      ASSERT_EQ(store.elementCount(int32_t(g)) * c.elementSize, int32_t(c.groups[g].size()));
      for (size_t k = 0; k < c.groups[g].size(); ++k)
        EXPECT_EQ(store.groupValues(int32_t(g))[k], c.groups[g][k]);
    }
    ASSERT_EQ(store.defaultCount(), int32_t(c.groups[0].size()));
  }
}

TEST(ParamDefTest, DescriptionDataSetRoundTrip) {
  CError* e = nullptr;
  CAudioParamDef* def = makeDef(nextName().c_str(),
                                {{"element-size", "2"},
                                 {"converter", "shared::audio.paramcvt.freq"},
                                 {"converter2", "shared::audio.paramcvt.time"},
                                 {"min-values", "20 1"},
                                 {"max-values", "20k 1000"},
                                 {"state-names", "A|a;B"},
                                 {"switch-values", "20"},
                                 {"switch-names", "Low,Extra"},
                                 {"visual-name", "Band"},
                                 {"param-registry", "plugin.reg"},
                                 {"is-storable", "true"},
                                 {"def-values", "440 10;1k 20,2k 30"}},
                                &e);
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  CWriteSeqBuffer out;
  ASSERT_EQ(def->info().save(out), nullptr);
  CByteBuffer bytes;
  out.copyTo(bytes);

  CAudioParamInfo* slot = poolNew<CAudioParamInfo>();
  slot->stateNames.add(CString("stale"));  // a reused slot is replaced, not appended to
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(loadParamInfo(&slot, reader), nullptr);
  const CAudioParamInfo& a = def->info();
  const CAudioParamInfo& b = *slot;
  EXPECT_EQ(b.elementCount, 2);
  EXPECT_EQ(b.storable, a.storable);
  EXPECT_EQ(b.global, a.global);
  EXPECT_EQ(str(b.visualName), "Band");
  EXPECT_EQ(str(b.name), str(a.name));
  EXPECT_EQ(str(b.registryName), "plugin.reg");
  ASSERT_EQ(b.converters.count(), 2);
  EXPECT_EQ(b.converters[0], converter("freq"));
  EXPECT_EQ(b.converters[1], converter("time"));
  EXPECT_EQ(b.maxima[0], 20000.0);
  EXPECT_EQ(b.minima[1], 0.001);
  ASSERT_EQ(b.stateNames.count(), 2);
  EXPECT_EQ(str(b.shortStateNames.at(0)), "a");
  ASSERT_EQ(b.switchNames.count(), 1);  // surplus names are not written
  EXPECT_EQ(str(b.switchNames.at(0)), "Low");
  ASSERT_EQ(b.defaultValues.groupCount(), 2);
  EXPECT_EQ(b.defaultValues.elementCount(1), 2);
  EXPECT_EQ(b.defaultValues.groupValues(1)[2], 2000.0);
  EXPECT_EQ(b.defaultValues.defaultCount(), 2);

  // Version 2 and a cut inside the switches both leave the slot empty.
  CByteBuffer v2 = bytes;
  v2.data()[0] = 2;
  CMemoryReader r2(v2.data(), int32_t(v2.size()));
  EXPECT_EQ(takeMessage(loadParamInfo(&slot, r2)), "Unsupported data set version 2.");
  EXPECT_EQ(slot, nullptr);
  // The default-value data set takes the last 16 + 2 * 4 + 6 * 8 bytes.
  CMemoryReader r3(bytes.data(), int32_t(bytes.size()) - 72 - 4);
  EXPECT_NE(takeMessage(loadParamInfo(&slot, r3)), "");
  EXPECT_EQ(slot, nullptr);
}

TEST(ParamDefTest, DescriptionWithoutStatesWritesZeroCounts) {
  CError* e = nullptr;
  CAudioParamDef* def = makeDef(nextName().c_str(),
                                {{"element-size", "1"},
                                 {"converter", "shared::audio.paramcvt.real"},
                                 {"min-values", "0"},
                                 {"max-values", "1"},
                                 {"def-values", "0.5"}},
                                &e);
  ASSERT_EQ(e, nullptr) << takeMessage(e);
  CWriteSeqBuffer out;
  ASSERT_EQ(def->info().save(out), nullptr);
  CByteBuffer bytes;
  out.copyTo(bytes);
  const std::string name = str(def->info().name);
  // version, 3 flags, 3 strings, 4 layout words, one value, two counts, 28-byte data set
  const size_t expected = 16 + (4 + name.size()) + 8 + 16 +
                          (4 + std::string("shared::audio.paramcvt.real").size() + 16) + 8 + 28;
  ASSERT_EQ(bytes.size(), expected);
  uint32_t stateCount, switchCount;
  std::memcpy(&stateCount, bytes.data() + expected - 28 - 8, 4);
  std::memcpy(&switchCount, bytes.data() + expected - 28 - 4, 4);
  EXPECT_EQ(stateCount, 0u);
  EXPECT_EQ(switchCount, 0u);
}

}  // namespace
}  // namespace zun::test
