// Value converters: texts in the four styles, text parsing with fallbacks, and the
// normalised mappings checked against closed formulas computed here.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CAudioParamConverterEnum.h"
#include "CAudioParamConverterLog.h"
#include "CAudioParamConverterRatio.h"
#include "support/ParamTestSupport.h"

namespace zun::test {
namespace {

struct TextCase {
  const char* cvt;
  double lo, hi;
  uint32_t style;
  double value;
  const char* text;
};

TEST(ConverterTest, ValueTextsInEveryStyle) {
  const TextCase cases[] = {
      {"percent", 0, 1, 0, 0.125, "12.5"},
      {"percent", 0, 1, 1, 0.125, "13"},
      {"bw", 0.1, 4, 0, 1.0, "1.00"},
      {"bw", 0.1, 4, 3, 1.0, "1.000"},
      {"real", -1, 100, 0, -0.005, "-0.01"},
      {"real", -1, 100, 1, 2.0, "2.0"},
      {"real", -1, 100, 1, 12.34, "12"},
      {"real1", 3, 24, 0, 11.0, "11.0"},
      {"freq", 20, 20000, 0, 20, "20.0"},
      {"freq", 20, 20000, 0, 440, "440"},
      {"freq", 20, 20000, 0, 999.6, "1.00k"},
      {"freq", 20, 20000, 0, 2500, "2.50k"},
      {"freq", 20, 20000, 0, 22050, "22.1k"},
      {"freq", 20, 20000, 1, 5, "5.0"},
      {"freq", 20, 20000, 1, 1500, "1.5k"},
      {"freq", 20, 20000, 1, 12000, "12k"},
      {"freq", 20, 20000, 3, 440, "440.00"},
      {"gain", 0.1, 10, 0, 2.0, "6.0"},
      {"gain", 0.1, 10, 0, 1.0, "0.0"},
      {"gain", 0.1, 10, 1, 1.0, "0"},
      {"gain", 0.1, 10, 0, 0.1, "-20.0"},
      {"gain", 0.1, 10, 1, 0.1, "-20"},
      {"gain", 0.1, 10, 1, 2.0, "6.0"},
      {"gain", 0.1, 10, 3, 2.0, "6.02"},
      {"ratio", 0.05, 20, 0, 4.0, "1:4.00"},
      {"ratio", 0.05, 20, 0, 12.5, "1:12.5"},
      {"ratio", 0.05, 20, 0, 0.25, "4.00:1"},
      {"ratio", 0.05, 20, 0, 0.2, "5.00:1"},
      {"ratio", 0.05, 20, 0, 0.05, "20.0:1"},
      {"ratio", 0.05, 20, 1, 4.0, "1:4.0"},
      {"ratio", 0.05, 20, 1, 12.5, "1:13"},
      {"time", 0.0001, 2, 0, 0.015, "15.0"},
      {"time", 0.0001, 2, 0, 0.0016, "1.60"},
      {"time", 0.0001, 2, 0, 0.125, "125"},
      {"time", 0.0001, 20, 1, 0.0005, "0.5"},
      {"time", 0.0001, 20, 1, 0.00004, "0"},
      {"time", 0.0001, 20, 1, 1.5, "1.5*"},
      {"time", 0.0001, 20, 1, 12.0, "12*"},
      {"enum", 0, 7, 0, 3.4, "3"},
      {"enum", -5, 7, 0, -2.5, "-3"},
      {"enum-enable", 0, 1, 0, 1, "On"},
      {"enum-enable", 0, 1, 1, 1, "On"},
      {"enum-enable", 0, 1, 2, 1, "On"},
      {"enum-enable", 0, 1, 3, 0, "Off"},
  };
  for (const TextCase& c : cases) {
    InfoFixture f(c.cvt, c.lo, c.hi);
    EXPECT_EQ(str(converter(c.cvt)->valueToText(f.info, 0, nullptr, c.style, c.value)), c.text)
        << c.cvt << " style " << c.style << " value " << c.value;
  }
}

TEST(ConverterTest, FromFixedPlacesThePoint) {
  const struct {
    int64_t value;
    int32_t decimals;
    const char* text;
  } cases[] = {{123, 1, "12.3"}, {12, 2, "0.12"}, {5, 2, "0.05"},
               {0, 2, "0.00"},   {-7, 1, "-0.7"}, {-5, 3, "-0.005"}};
  for (const auto& c : cases) {
    CString out;
    CString::fromFixed(out, c.value, c.decimals);
    EXPECT_EQ(str(out), c.text);
  }
}

struct ParseCase {
  const char* cvt;
  double lo, hi;
  const char* text;
  double value;
  bool ok;
  bool clamped;  // textToValue when set, textToValueUnclamped otherwise
};

TEST(ConverterTest, TextsParseWithTheirFallbacks) {
  const ParseCase cases[] = {
      {"percent", 0, 1, "150", 1.5, true, false},
      {"percent", 0, 1, "150", 1.0, true, true},
      {"percent", 0.2, 1, "x", 0.2, false, true},
      {"percent", 0.2, 1, "x", 0.0, false, false},
      {"bw", 0.1, 4, "1,5", 1.5, true, true},
      {"bw", 0.1, 4, "1.5 ", 1.5, true, true},  // blanks around a number are ignored
      {"bw", 0.1, 4, "", 0.001, false, false},
      {"real", 0, 10, "abc", 0.0, false, false},
      {"real", 0, 10, "1e999", 10.0, true, true},  // past the top: the top
      {"real", 0, 10, "1e999", 0.0, false, false},  // no infinite limits from texts
      {"text", 0, 8388608, "", 0.0, true, true},
      {"text", 0, 8388608, "anything", 0.0, true, false},
      {"freq", 20, 20000, "2.5k", 2500, true, true},
      {"freq", 20, 20000, "2,5K", 2500, true, true},
      {"freq", 20, 20000, "x k", 20, false, true},
      {"freq", 20, 20000, "k", 0.0, false, false},
      {"freq", 20, 20000, "50000", 20000, true, true},
      {"gain", 0.1, 10, "-6", std::exp(-6 / 8.685889638065037), true, true},
      {"gain", 0.1, 10, "no", 0.1, false, true},
      {"gain", 0.1, 10, "no", 1.0, false, false},
      {"ratio", 0.05, 20, "4:1", 0.25, true, true},
      {"ratio", 0.05, 20, "1:4", 4.0, true, true},
      {"ratio", 0.05, 20, "4", 0.25, true, true},
      {"ratio", 0.05, 20, " 2 : 1 ", 0.5, true, true},
      {"ratio", 0.05, 20, "1:1", 0.999, true, true},
      {"ratio", 0.05, 20, "1000.5:1000", 0.999, true, true},
      {"ratio", 0.05, 20, "0:1", 0.05, false, true},
      {"ratio", 0.05, 20, ":", 0.5, false, false},
      {"ratio", 0.05, 20, "1:2:3", 0.5, false, false},
      {"time", 0.0001, 2, "15", 0.015, true, true},
      {"time", 0.0001, 2, "y", 0.0001, false, true},
      {"enum", 0, 20, "0x10", 16, true, false},
      {"enum-enable", 0, 1, "true", 1, true, true},
      {"enum-enable", 0, 1, " TRUE ", 1, true, true},
      {"enum-enable", 0, 1, "1", 1, true, true},
      {"enum-enable", 0, 1, "off", 0, true, true},
      {"enum-enable", 0, 1, "On", 1, true, true},
      {"enum-enable", 0, 1, "maybe", 0, false, true},
  };
  for (const ParseCase& c : cases) {
    InfoFixture f(c.cvt, c.lo, c.hi);
    bool ok = !c.ok;
    CAudioParamConverter* cvt = converter(c.cvt);
    const double v = c.clamped ? cvt->textToValue(f.info, 0, CString(c.text), &ok)
                               : cvt->textToValueUnclamped(f.info, 0, CString(c.text), &ok);
    EXPECT_NEAR(v, c.value, 1e-12) << c.cvt << " '" << c.text << "'";
    EXPECT_EQ(ok, c.ok) << c.cvt << " '" << c.text << "'";
  }
}

// A text as typed, read with textWithUnitToValue: the value and whether it was read.
struct UnitCase {
  const char* cvt;
  double lo, hi;
  const char* text;
  double value;
  bool ok;
};

template <size_t N>
void expectTyped(const UnitCase (&cases)[N]) {
  for (const UnitCase& c : cases) {
    InfoFixture f(c.cvt, c.lo, c.hi);
    bool ok = !c.ok;
    const double v = converter(c.cvt)->textWithUnitToValue(f.info, 0, CString(c.text), &ok);
    EXPECT_NEAR(v, c.value, 1e-12 * std::fmax(1.0, std::fabs(c.value)))
        << c.cvt << " '" << c.text << "'";
    EXPECT_FALSE(std::signbit(v)) << c.cvt << " '" << c.text << "'";
    EXPECT_EQ(ok, c.ok) << c.cvt << " '" << c.text << "'";
  }
}

// Typed values may carry the converter's own unit after the number; anything else reads
// as textToValue reads it (fallback and ok false when it does not parse).
TEST(ConverterTest, NumbersWithTheirUnitReadAsTheNumber) {
  const double db9 = std::pow(10.0, 9.0 / 20.0), db6 = std::pow(10.0, 6.0 / 20.0);
  const UnitCase cases[] = {
      {"gain", 0.1, 10, "+9 dB", db9, true},
      {"gain", 0.1, 10, "6 dB", db6, true},
      {"gain", 0.1, 10, "6dB", db6, true},
      {"gain", 0.1, 10, "6   DB", db6, true},
      {"gain", 0.1, 10, "-6,5 db", std::pow(10.0, -6.5 / 20.0), true},
      {"gain", 0.1, 10, "+9", db9, true},
      {"gain", 0.1, 10, "dB", 0.1, false},
      {"gain", 0.1, 10, " dB", 0.1, false},
      {"gain", 0.1, 10, " 6 dB ", db6, true},
      {"gain", 0.1, 10, "6 ms", 0.1, false},
      {"gain", 0.1, 10, "six dB", 0.1, false},
      {"gain", 0.1, 10, "6 d B", 0.1, false},
      {"gain", 0.1, 10, "99 dB", 10, true},  // clamped like the bare number
      {"time", 0.0001, 2, "125 ms", 0.125, true},
      {"time", 0.0001, 2, "125MS", 0.125, true},
      {"time", 0.0001, 2, "125 s", 0.0001, false},
      {"time-sec", 0.01, 10, "0.5 s", 0.5, true},
      {"time-sec", 0.01, 10, "500 ms", 0.01, false},
      {"percent", 0, 1, "50 %", 0.5, true},
      {"percent", 0, 1, "12.5%", 0.125, true},
      {"percent", 0, 1, "%", 0.0, false},
      {"freq", 20, 20000, "440 Hz", 440, true},
      {"freq", 20, 20000, "440hz", 440, true},
      {"freq", 20, 20000, "2.5k", 2500, true},
      {"freq", 20, 20000, "kHz", 20, false},
      {"bw", 0.1, 4, "1.5 Oct", 1.5, true},
      {"bw", 0.1, 4, "1.5 oct", 1.5, true},
      {"bw", 0.1, 4, "1.5 Octaves", 0.1, false},
      // No label: nothing is taken off.
      {"real1", 3, 24, "11", 11, true},
      {"real1", 3, 24, "11 dB", 3, false},
      {"ratio", 0.05, 20, "4:1", 0.25, true},
      {"enum", 0, 4, "2", 2, true},
      {"enum-enable", 0, 1, "On", 1, true},
      {"enum-enable", 0, 1, "1 dB", 0, false},
  };
  expectTyped(cases);
}

TEST(ConverterTest, SwitchesNameTheirValue) {
  InfoFixture f("percent", 0, 1.1);
  f.info.switchValues.add(0.0);
  f.info.switchNames.add(CString("Off"));
  CAudioParamConverter* pct = converter("percent");
  bool ok = false;
  EXPECT_EQ(pct->textToValue(f.info, 0, CString("Off"), &ok), 0.0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(str(pct->valueToText(f.info, 0, nullptr, 0, 0.004)), "Off");
  EXPECT_EQ(str(pct->valueToText(f.info, 0, nullptr, 0, 0.006)), "0.6");

  InfoFixture g("freq", 20, 20000);
  g.info.switchValues.add(100.0);
  g.info.switchNames.add(CString("Bass"));
  EXPECT_EQ(str(converter("freq")->valueToText(g.info, 0, nullptr, 0, 100.4)), "Bass");
  EXPECT_EQ(str(converter("freq")->valueToText(g.info, 0, nullptr, 0, 100.6)), "101");
}

// Mappings against the closed formulas, both directions.
TEST(ConverterTest, NormalisedMappingsFollowTheirFormulas) {
  const double xs[] = {0.0, 0.1, 0.25, 0.5, 0.6, 0.9, 1.0};
  for (double x : xs) {
    InfoFixture bw("bw", 0.1, 4.0);
    EXPECT_NEAR(converter("bw")->normalizedToValue(bw.info, 0, x), 0.1 + 3.9 * x * x, 1e-12);
    EXPECT_NEAR(converter("bw")->valueToNormalized(bw.info, 0, 0.1 + 3.9 * x * x), x, 1e-12);

    InfoFixture fr("freq", 20, 20000);
    const double hz = 20.0 * std::pow(1000.0, x);
    EXPECT_NEAR(converter("freq")->normalizedToValue(fr.info, 0, x), hz, 1e-9 * hz);
    EXPECT_NEAR(converter("freq")->valueToNormalized(fr.info, 0, hz), x, 1e-12);

    InfoFixture ra("ratio", 1, 20);
    const double r = std::tan(std::atan(1.0) + (std::atan(20.0) - std::atan(1.0)) * x);
    EXPECT_NEAR(converter("ratio")->normalizedToValue(ra.info, 0, x), r, 1e-9 * r);
    EXPECT_NEAR(converter("ratio")->valueToNormalized(ra.info, 0, r), x, 1e-12);

    InfoFixture ti("time", 0.0001, 0.5);
    const double t = 0.0001 + 0.4999 * x * x;
    EXPECT_NEAR(converter("time")->normalizedToValue(ti.info, 0, x), t, 1e-15);
    EXPECT_NEAR(converter("time")->valueToNormalized(ti.info, 0, t), x, 1e-9);
    EXPECT_NEAR(converter("time")->normalizedToDisplay(ti.info, 0, x), t * 1000.0, 1e-9);

    InfoFixture en("enum", 0, 4);
    const double raw = 4 * x;
    const double rounded = raw >= 0 ? std::floor(raw + 0.5) : -std::floor(0.5 - raw);
    EXPECT_EQ(converter("enum")->normalizedToValue(en.info, 0, x), rounded);
  }
  InfoFixture en("enum", 0, 4);
  EXPECT_EQ(converter("enum")->normalizedToValue(en.info, 0, 0.6), 2.0);
  EXPECT_EQ(converter("enum")->normalizedToValue(en.info, 0, 0.625), 3.0);
  InfoFixture bw("bw", 0.1, 4.0);
  EXPECT_NEAR(converter("bw")->normalizedToValue(bw.info, 0, 0.5), 1.075, 1e-12);
  InfoFixture pc("percent", 0, 1);
  EXPECT_EQ(converter("percent")->displayToNormalized(pc.info, 0, 250.0), 1.0);
  EXPECT_NEAR(converter("percent")->normalizedToDisplay(pc.info, 0, 0.3), 30.0, 1e-12);
}

TEST(ConverterTest, GainDecibelsAndItsLimitsFromTexts) {
  CAudioParamConverter* gain = converter("gain");
  InfoFixture f("gain", 1, 1);
  f.info.minima[0] = gain->textToValueUnclamped(f.info, 0, CString("-18"), nullptr);
  f.info.maxima[0] = gain->textToValueUnclamped(f.info, 0, CString("18"), nullptr);
  EXPECT_NEAR(f.info.minima[0], std::pow(10.0, -18.0 / 20.0), 1e-12);
  EXPECT_NEAR(gain->normalizedToValue(f.info, 0, 0.5), 1.0, 1e-12);
  EXPECT_NEAR(gain->normalizedToDisplay(f.info, 0, 0.75), 9.0, 1e-9);
  EXPECT_NEAR(gain->displayToNormalized(f.info, 0, 9.0), 0.75, 1e-12);
  EXPECT_EQ(gain->displayToNormalized(f.info, 0, 40.0), 1.0);
}

// Log mapping with a power curve and with a threshold, against the formulas.
TEST(ConverterTest, LogPowerAndThreshold) {
  CObject* parent = sharedRoot()->findObject(CString("shared::audio.paramcvt"));
  CError* e = nullptr;
  auto* pow2 = static_cast<CAudioParamConverter*>(makeObject(
      parent, "audio:cvt-freq", "pow2", {{"scale-power", "2"}, {"scale-threshold", "-1"}}, &e));
  ASSERT_EQ(e, nullptr);
  InfoFixture f("freq", 20, 20000);
  const double v = pow2->normalizedToValue(f.info, 0, 0.25);
  EXPECT_NEAR(v, 20.0 * std::pow(1000.0, 0.5), 1e-9);
  EXPECT_NEAR(pow2->valueToNormalized(f.info, 0, v), 0.25, 1e-12);

  auto* split = static_cast<CAudioParamConverter*>(makeObject(
      parent, "audio:cvt-gain", "split", {{"scale-threshold", "0.5"}, {"decimals", "1"}}, &e));
  ASSERT_EQ(e, nullptr);
  InfoFixture g("gain", 0.01, 100);
  EXPECT_NEAR(split->normalizedToValue(g.info, 0, 0.5), 1.0, 1e-12);
  EXPECT_NEAR(split->normalizedToValue(g.info, 0, 0.75), 10.0, 1e-9);
  EXPECT_NEAR(split->normalizedToValue(g.info, 0, 0.25), 0.1, 1e-12);
  EXPECT_NEAR(split->valueToNormalized(g.info, 0, 10.0), 0.75, 1e-12);
  EXPECT_NEAR(split->valueToNormalized(g.info, 0, 0.1), 0.25, 1e-12);
}

TEST(ConverterTest, TimePrecisionFlags) {
  CObject* parent = sharedRoot()->findObject(CString("shared::audio.paramcvt"));
  CError* e = nullptr;
  auto* precise = static_cast<CAudioParamConverter*>(makeObject(
      parent, "audio:cvt-time", "precise", {{"scale", "0.001"}, {"is-precise", "true"}}, &e));
  ASSERT_EQ(e, nullptr);
  auto* exact = static_cast<CAudioParamConverter*>(makeObject(
      parent, "audio:cvt-time", "exact", {{"scale", "0.001"}, {"is-exact", "true"}}, &e));
  ASSERT_EQ(e, nullptr);
  auto* log = static_cast<CAudioParamConverter*>(
      makeObject(parent, "audio:cvt-time", "log", {{"scale", "0.001"}, {"is-log", "true"}}, &e));
  ASSERT_EQ(e, nullptr);
  InfoFixture f("time", 0.001, 1.0);
  EXPECT_EQ(str(precise->valueToText(f.info, 0, nullptr, 0, 0.015)), "15.00");
  EXPECT_EQ(str(exact->valueToText(f.info, 0, nullptr, 0, 0.125)), "125.00");
  EXPECT_NEAR(exact->normalizedToValue(f.info, 0, 0.5), 0.0005 + 0.5, 1e-15);
  EXPECT_NEAR(log->normalizedToValue(f.info, 0, 0.5), std::sqrt(0.001), 1e-15);
  EXPECT_NEAR(log->valueToNormalized(f.info, 0, std::sqrt(0.001)), 0.5, 1e-12);
  EXPECT_NEAR(exact->displayToNormalized(f.info, 0, 500.5), 0.5, 1e-12);
}

TEST(ConverterTest, InitRefusesBadAttributes) {
  CObject* parent = sharedRoot()->findObject(CString("shared::audio.paramcvt"));
  const struct {
    const char* type;
    Attrs attrs;
    const char* message;
  } cases[] = {
      {"audio:cvt-real", {{"decimals", "-1"}}, "Invalid decimals -1 specified."},
      {"audio:cvt-real", {{"decimals", "11"}}, "Invalid decimals 11 specified."},
      {"audio:cvt-gain", {{"decimals", "11"}}, "Invalid 'decimals' attribute value 11 specified."},
      {"audio:cvt-freq",
       {{"scale-power", "0"}},
       "Invalid 'scale-power' attribute value 0 specified."},
      {"audio:cvt-freq",
       {{"scale-power", "1.5"}, {"scale-threshold", "2"}},
       "Invalid 'scale-threshold' attribute value 2 specified."},
      {"audio:cvt-ratio", {}, "Invalid decimals  specified."},
      {"audio:cvt-ratio", {{"decimals", "11"}}, "Invalid decimals 11 specified."},
      {"audio:cvt-time", {}, "Invalid scale 0.0000 specified."},
      {"audio:cvt-time", {{"scale", "0"}}, "Invalid scale 0.0000 specified."},
      {"audio:cvt-freq", {{"scale-power", "abc"}}, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    CError* e = nullptr;
    std::string name = "bad" + std::to_string(n++);
    makeObject(parent, c.type, name.c_str(), c.attrs, &e);
    EXPECT_EQ(takeMessage(e), c.message) << c.type;
  }
}

TEST(ConverterTest, EnumNamesFromDescriptionAndConverter) {
  CAudioParamConverter* en = converter("enum");
  InfoFixture f("enum", 0, 4);
  ASSERT_EQ(f.info.parseStateNames(CString("Legacy;Precise;Precise U|PrecisU;Precise B|PrecisB"),
                                   CString()),
            nullptr);
  EXPECT_EQ(str(en->valueToText(f.info, 0, nullptr, 0, 2)), "Precise U");
  EXPECT_EQ(str(en->valueToText(f.info, 0, nullptr, 2, 2)), "PrecisU");
  EXPECT_EQ(str(en->valueToText(f.info, 0, nullptr, 1, 2)), "Pre");
  EXPECT_EQ(str(en->valueToText(f.info, 0, nullptr, 0, 4)), "Reserve");
  EXPECT_EQ(str(en->valueToText(f.info, 0, nullptr, 1, 4)), "Rsv");
  EXPECT_EQ(str(en->valueToText(f.info, 0, nullptr, 0, -1)), "Reserve");
  bool ok = false;
  EXPECT_EQ(en->textToValue(f.info, 0, CString("precisu"), &ok), 2.0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(en->textToValue(f.info, 0, CString("Precise B"), &ok), 3.0);

  InfoFixture g("enum", 1, 3);
  ASSERT_EQ(g.info.parseStateNames(CString("Low;Mid;High"), CString()), nullptr);
  EXPECT_EQ(str(en->valueToText(g.info, 0, nullptr, 0, 1)), "Low");
  EXPECT_EQ(en->textToValue(g.info, 0, CString("Mid"), &ok), 2.0);
  EXPECT_EQ(en->textToValueUnclamped(g.info, 0, CString("Mid"), &ok), 1.0);

  // The converter's own names come first; a piece "A|" keeps its bar.
  CError* e = nullptr;
  auto* own = static_cast<CAudioParamConverterEnum*>(
      makeObject(sharedRoot()->findObject(CString("shared::audio.paramcvt")), "audio:cvt-enum",
                 "own", {{"state-names", "A|;Bee|B"}}, &e));
  ASSERT_EQ(e, nullptr);
  ASSERT_EQ(own->stateNames().count(), 2);
  EXPECT_EQ(str(own->stateNames().at(0)), "A|");
  EXPECT_EQ(str(own->shortStateNames().at(0)), "A|");
  EXPECT_EQ(str(own->stateNames().at(1)), "Bee");
  EXPECT_EQ(str(own->shortStateNames().at(1)), "B");
  EXPECT_EQ(str(own->valueToText(f.info, 0, nullptr, 0, 1)), "Bee");
  EXPECT_EQ(str(own->valueToText(f.info, 0, nullptr, 0, 2)), "Precise U");
  EXPECT_EQ(own->textToValue(f.info, 0, CString("b"), &ok), 1.0);
}

// Values as people type them: blanks around the text are ignored, a number past either end
// of the limits (however large, "1e309" included) gives that end, "-0" gives 0; a text that
// is no number ("inf") or names no state is refused with the fallback. Expected values come
// from the limits or from dB = 20 log10(v), worked out here.
TEST(ConverterTest, TypedTextsReadBetweenBlanksAndClampToTheNearestEnd) {
  const double glo = std::pow(10.0, -18.0 / 20.0), ghi = std::pow(10.0, 18.0 / 20.0);
  const UnitCase cases[] = {
      {"gain", glo, ghi, "9.5 dB ", std::pow(10.0, 9.5 / 20.0), true},
      {"gain", glo, ghi, "\t9.5\n", std::pow(10.0, 9.5 / 20.0), true},
      {"gain", glo, ghi, "1e4", ghi, true},
      {"gain", glo, ghi, "1e4 dB", ghi, true},
      {"gain", glo, ghi, "-1e4", glo, true},
      {"gain", glo, ghi, "1e309", ghi, true},
      {"gain", glo, ghi, "-1e309", glo, true},
      {"gain", glo, ghi, "-0", 1.0, true},
      {"gain", glo, ghi, "inf", glo, false},
      {"gain", glo, ghi, "9.5 d B", glo, false},
      {"real1", 3, 24, "1e309", 24, true},
      {"real1", 3, 24, "-1e309", 3, true},
      {"real1", 3, 24, " 11 ", 11, true},
      {"real1", 3, 24, "nan", 3, false},
      {"real", -5, 5, "-0", 0.0, true},
      {"percent", 0, 1, "1e4", 1.0, true},
      {"percent", 0, 1, " 50 % ", 0.5, true},
      {"bw", 0.1, 4, "1e309", 4, true},
      {"freq", 20, 20000, " 2.5k ", 2500, true},
      {"freq", 20, 20000, "1e4k", 20000, true},
      {"freq", 20, 20000, "1e309 Hz", 20000, true},
      {"freq", 20, 20000, "-1e309", 20, true},
      {"time", 0.0001, 2, " 15 ms ", 0.015, true},
      {"time", 0.0001, 2, "1e309", 2, true},
      {"time", 0.0001, 2, "-1e4", 0.0001, true},
      {"ratio", 0.05, 20, "1:1e309", 20, true},
      {"ratio", 0.05, 20, "1e309:1", 0.05, true},
      {"ratio", 0.05, 20, "1e309:1e309", 0.05, false},
      {"enum-enable", 0, 1, "1e4", 1, true},
      {"enum-enable", 0, 1, " on ", 1, true},
  };
  expectTyped(cases);
  // Display numbers past the top give the top as well (decibels and milliseconds).
  InfoFixture g("gain", glo, ghi);
  EXPECT_EQ(converter("gain")->displayToNormalized(g.info, 0, 1e4), 1.0);
  EXPECT_EQ(converter("gain")->displayToNormalized(g.info, 0, -1e4), 0.0);
  InfoFixture t("time", 0.0001, 2);
  EXPECT_EQ(converter("time")->displayToNormalized(t.info, 0, 1e308), 1.0);
}

// Enumerated values: names and whole numbers in any form, between blanks; a number past
// either end gives that end (not the first name), a value past the last name is the
// reserved slot it names ("Reserve"), and a text that is no name nor whole number, the
// reserved slot's own name included, is refused.
TEST(ConverterTest, TypedEnumeratedValues) {
  CAudioParamConverter* en = converter("enum");
  InfoFixture f("enum", 0, 4);
  ASSERT_EQ(f.info.parseStateNames(CString("Legacy;Precise;Precise U|PrecisU;Precise B|PrecisB"),
                                   CString()),
            nullptr);
  struct EnumCase {
    const char* text;
    double value;
    bool ok;
  };
  const EnumCase cases[] = {
      {"2147483648", 4, true}, {"1e4", 4, true},         {"1e309", 4, true},
      {"-2147483649", 0, true}, {"-1e4", 0, true},       {"-0", 0, true},
      {" Precise B ", 3, true}, {"2.0", 2, true},        {"0x3", 3, true},
      {"3", 3, true},           {"4", 4, true},          {"9", 4, true},
      {"2.5", 0, false},        {"Reserve", 0, false},   {"Ultra", 0, false},
      {"inf", 0, false},        {"", 0, false},          {"0x1FFFFFFFF", 0, false},
  };
  for (const EnumCase& c : cases) {
    bool ok = !c.ok;
    const double v = en->textToValue(f.info, 0, CString(c.text), &ok);
    EXPECT_EQ(v, c.value) << "'" << c.text << "'";
    EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
  }
  // Past the last name lies the reserved slot, and it reads back as no name.
  EXPECT_EQ(str(en->valueToText(f.info, 0, nullptr, 2, en->textToValue(f.info, 0,
                                                                        CString("1e4"), nullptr))),
            "Reserve");
  // Limits read between blanks too; no limit from a number past 32 bits.
  bool ok = false;
  EXPECT_EQ(en->textToValueUnclamped(f.info, 0, CString(" 3 "), &ok), 3.0);
  EXPECT_TRUE(ok);
  en->textToValueUnclamped(f.info, 0, CString("2147483648"), &ok);
  EXPECT_FALSE(ok);
}

// What a person types (a host's text-to-value, an editor's read-out) lands on a name or is
// refused: the numbers that read as the reserved slot past the last name give nothing,
// where a number past the end of a list without names still gives the end.
TEST(ConverterTest, TypedTextsLandOnlyOnNames) {
  InfoFixture named("enum", 0, 4);
  ASSERT_EQ(named.info.parseStateNames(
                CString("Legacy;Precise;Precise U|PrecisU;Precise B|PrecisB"), CString()),
            nullptr);
  InfoFixture numbers("enum", 0, 4);
  struct Case {
    const char* text;
    double named;  // -1: refused
    double number;
  };
  const Case cases[] = {
      {"4", -1, 4},  {"5", -1, 4},         {"1e4", -1, 4},  {"0x10", -1, 4},
      {"4.0", -1, 4}, {"99999999999999999999", -1, 4},   {"3", 3, 3},
      {"-1", 0, 0},  {"Precise B", 3, -1}, {"2.0", 2, 2},
  };
  CAudioParamConverter* en = converter("enum");
  for (const Case& c : cases) {
    for (auto [fixture, want] : {std::pair{&named, c.named}, {&numbers, c.number}}) {
      bool ok = false;
      const double v = en->textWithUnitToValue(fixture->info, 0, CString(c.text), &ok);
      EXPECT_EQ(ok, want >= 0) << "'" << c.text << "'" << (fixture == &named ? " named" : "");
      if (want >= 0) {
        EXPECT_EQ(v, want) << "'" << c.text << "'";
      }
    }
  }
}

// No finite input gives a NaN or an infinite value, whatever the limits.
TEST(ConverterTest, FiniteInputsGiveFiniteValues) {
  const char* names[] = {"gain", "freq", "bw", "ratio", "real", "percent", "time", "enum"};
  const double limits[][2] = {{0, 1}, {-1, 0}, {0, 0}, {-5, 5}, {1e300, -1e300}};
  const double inputs[] = {-1e308, -1, 0, 0.5, 1, 2, 1e308};
  for (const char* name : names)
    for (const auto& l : limits) {
      InfoFixture f(name, l[0], l[1]);
      CAudioParamConverter* c = converter(name);
      for (double x : inputs) {
        EXPECT_TRUE(std::isfinite(c->normalizedToValue(f.info, 0, x))) << name << " " << x;
        EXPECT_TRUE(std::isfinite(c->valueToNormalized(f.info, 0, x))) << name << " " << x;
        EXPECT_TRUE(std::isfinite(c->normalizedToDisplay(f.info, 0, x))) << name << " " << x;
        EXPECT_TRUE(std::isfinite(c->displayToNormalized(f.info, 0, x))) << name << " " << x;
      }
    }
}

}  // namespace
}  // namespace zun::test
