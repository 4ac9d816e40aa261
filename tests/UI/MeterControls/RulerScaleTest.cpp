// The axis scale: value-to-pixel mapping (checked against the closed formulas written
// here, tolerance 1e-9 px), the edge, zero, stepped, logarithmic, waveform, title and
// line-count layouts, and the label texts.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "CRulerScale.h"
#include "CValueList.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

constexpr double kTol = 1e-9;

CRulerStepping stepping(double fine, double medium, double coarse) {
  CRulerStepping s;
  s.step[0] = fine;
  s.step[1] = medium;
  s.step[2] = coarse;
  return s;
}

void vertical(CRulerScale& s, double pixels) {
  s.maxPos = 0.0;
  s.minPos = pixels - 1.0;
  s.visibleFrom = 0.0;
  s.visibleTo = pixels;
}

void horizontal(CRulerScale& s, double pixels) {
  s.maxPos = pixels - 1.0;
  s.minPos = 0.0;
  s.visibleFrom = 0.0;
  s.visibleTo = pixels;
}

std::vector<std::string> texts(const CRulerScale& s) {
  std::vector<std::string> out;
  for (const CRulerLabel* l : s.labels) out.push_back(str(l->text));
  return out;
}

const CRulerLabel* labelWithText(const CRulerScale& s, const char* text) {
  for (const CRulerLabel* l : s.labels)
    if (str(l->text) == text) return l;
  return nullptr;
}

int32_t tickCount(const CRulerScale& s) {
  int32_t n = 0;
  for (const auto& layer : s.tickLayers) n += layer.count();
  return n;
}

TEST(RulerScale, PositionsFollowTheClosedFormulas) {
  struct Case {
    const char* what;
    bool isVertical, isLog;
    double min, max, power, value;
    bool inverted, absolute;
    double expected;
  } cases[] = {
      {"vertical", true, false, 0, 1, 1, 0.25, false, true, 75},
      {"vertical inverted", true, false, 0, 1, 1, 0.25, true, true, 25},
      {"vertical relative", true, false, 0, 1, 1, 0.25, false, false, 75},
      {"vertical relative inverted", true, false, 0, 1, 1, 0.25, true, false, 25},
      {"horizontal", false, false, 0, 1, 1, 0.25, false, true, 25},
      {"horizontal inverted", false, false, 0, 1, 1, 0.25, true, true, 75},
      {"power 2", false, false, 0, 1, 2, 0.5, false, true, 25},
      {"power 1 no curve", false, false, 0, 1, 1.0, 0.5, false, true, 50},
      {"below the range on a curve", false, false, 0, 1, 2, -0.5, false, true, 0},
      {"log middle", false, true, 20, 20000, 1, std::sqrt(20.0 * 20000.0), false, true, 50},
      {"log min 0", false, true, 0, 20000, 1, 632.4555, false, true, 0},
      {"equal bounds", true, false, 3, 3, 1, 7, false, true, 100},
  };
  for (const Case& c : cases) {
    CRulerScale s;
    if (c.isVertical)
      vertical(s, 101);
    else
      horizontal(s, 101);
    s.isLog = c.isLog;
    s.minValue = c.min;
    s.maxValue = c.max;
    s.scalePower = c.power;
    EXPECT_NEAR(s.getPosition(c.value, c.inverted, c.absolute), c.expected, kTol) << c.what;
  }
  CRulerScale log;
  log.isLog = 1;
  log.minValue = 20;
  log.maxValue = 20000;
  EXPECT_NEAR(log.normalized(632.4555, true), 0.5, 1e-7);
  EXPECT_NEAR(log.normalized(2000, true), std::log(100.0) / std::log(1000.0), kTol);
  CRulerScale power;
  power.scalePower = 2;
  EXPECT_NEAR(power.normalized(0.5, true), 0.25, kTol);
  EXPECT_NEAR(power.normalized(0.5, false), 0.5, kTol);
}

TEST(RulerScale, DegenerateAxes) {
  CRulerScale none;
  vertical(none, 101);
  none.minValue = none.maxValue = 0.0;
  none.steppings.add(stepping(0.1, 0.2, 0.5));
  none.rebuild(true);
  EXPECT_TRUE(none.labels.isEmpty());
  EXPECT_EQ(tickCount(none), 0);

  CRulerScale point;
  point.maxPos = point.minPos = 40;
  point.minValue = -10;
  point.maxValue = 5;
  point.labelFormat = CString("%.0f");
  point.steppings.add(stepping(1, 2, 5));
  point.rebuild(true);
  ASSERT_EQ(point.labels.count(), 1);
  EXPECT_EQ(str(point.labels[0]->text), "5");
  EXPECT_DOUBLE_EQ(point.labels[0]->position, 40);
  EXPECT_EQ(tickCount(point), 0);

  // No steppings: the edge ticks and labels only.
  CRulerScale edges;
  vertical(edges, 101);
  edges.labelFormat = CString("%.1f");
  edges.rebuild(true);
  EXPECT_EQ(texts(edges), (std::vector<std::string>{"1.0", "0.0"}));
  EXPECT_EQ(edges.tickLayers[3].count(), 3);  // max, min, zero (on the minimum)
}

TEST(RulerScale, DecibelAxisHasEdgesZeroAndNoRepeatedText) {
  for (double pixels : {201.0, 401.0, 61.0}) {
    CRulerScale s;
    vertical(s, pixels);
    s.minValue = -60;
    s.maxValue = 6;
    s.labelFormat = CString("%.0f");
    s.labelSize = 10;
    s.minLabelPitch = 16;
    s.steppings.add(stepping(0.5, 1, 3));
    s.steppings.add(stepping(1, 3, 6));
    s.steppings.add(stepping(3, 6, 12));
    s.rebuild(true);
    ASSERT_GE(s.labels.count(), 2);
    EXPECT_EQ(str(s.labels[0]->text), "6");
    EXPECT_DOUBLE_EQ(s.labels[0]->position, 0.0);
    EXPECT_EQ(str(s.labels[1]->text), "-60");
    EXPECT_DOUBLE_EQ(s.labels[1]->position, pixels - 1);
    const double zero = (pixels - 1) * 6.0 / 66.0;
    bool zeroTick = false;
    for (const CRulerTick& t : s.tickLayers[3])
      if (std::fabs(t.position - zero) < kTol) zeroTick = true;
    EXPECT_TRUE(zeroTick) << pixels;
    const CRulerLabel* z = labelWithText(s, "0");
    ASSERT_NE(z, nullptr) << pixels;
    EXPECT_NEAR(z->position, zero, kTol);
    std::set<std::string> seen;
    for (const std::string& t : texts(s)) {
      EXPECT_TRUE(seen.insert(t).second) << t << " twice at " << pixels;
      if (t != "6" && t != "-60") {
        EXPECT_FALSE(t.empty());
      }
    }
    // Every label stands where the mapping puts its value; ticks stay inside the axis
    // and apart.
    for (const CRulerLabel* l : s.labels) {
      const double v = std::stod(str(l->text));
      EXPECT_NEAR(l->position, s.getPosition(v, false, true), 0.5 * (pixels - 1) / 66.0)
          << str(l->text);
    }
    for (int32_t k = 0; k < 3; ++k)
      for (const CRulerTick& t : s.tickLayers[k]) {
        EXPECT_GE(t.position, 0.0);
        EXPECT_LE(t.position, pixels - 1);
        EXPECT_EQ(t.isFine, k == 0 ? 1 : 0);
      }
  }
}

TEST(RulerScale, SteppingChoiceFollowsThePitch) {
  // 0..100 over 101 px, pitch 16: the first stepping whose medium step is more than 16
  // px long is taken, else the last one.
  struct Case {
    double pixels;
    double expectCoarse;
  } cases[] = {{101, 50}, {1001, 10}, {21, 50}};
  for (const Case& c : cases) {
    CRulerScale s;
    vertical(s, c.pixels);
    s.minValue = 0;
    s.maxValue = 100;
    s.labelFormat = CString("%.0f");
    s.labelSize = 1;
    s.minLabelPitch = 16;
    s.isHideOverlappingLabels = 0;
    s.steppings.add(stepping(1, 5, 10));
    s.steppings.add(stepping(5, 25, 50));
    s.rebuild(true);
    // The coarse layer holds multiples of the chosen coarse step only.
    ASSERT_FALSE(s.tickLayers[2].isEmpty()) << c.pixels;
    for (const CRulerTick& t : s.tickLayers[2]) {
      const double v = 100.0 * (1.0 - t.position / (c.pixels - 1));
      EXPECT_NEAR(std::fmod(v + 1e-6, c.expectCoarse), 0.0, 1e-5) << c.pixels << " " << v;
    }
  }
}

TEST(RulerScale, LogarithmicTicksAndKiloTexts) {
  CRulerScale s;
  horizontal(s, 601);
  s.isLog = 1;
  s.minValue = 20;
  s.maxValue = 20000;
  s.labelFormat = CString("%.0f");
  s.labelSize = 12;
  s.minLabelPitch = 19.2;
  s.steppings.add(stepping(1, 1, 1));
  s.rebuild(false);
  EXPECT_EQ(str(s.labels[0]->text), "20k");
  EXPECT_EQ(str(s.labels[1]->text), "20");
  ASSERT_FALSE(s.tickLayers[1].isEmpty());
  for (int32_t k : {0, 2, 3}) EXPECT_TRUE(s.tickLayers[k].isEmpty()) << k;
  // Every logarithmic tick stands at ln(v / 20) / ln(1000) of the width for a grid value v.
  for (const CRulerTick& t : s.tickLayers[1]) {
    const double v = 20.0 * std::pow(1000.0, t.position / 600.0);
    const double decade = std::pow(10.0, std::floor(std::log10(v) + 1e-9));
    EXPECT_NEAR(v / decade, std::round(v / decade), 1e-6) << v;
  }
  const CRulerLabel* k1 = labelWithText(s, "1k");
  ASSERT_NE(k1, nullptr);
  EXPECT_NEAR(k1->position, 600.0 * std::log(50.0) / std::log(1000.0), kTol);

  struct Text {
    double value;
    const char* expected;
  } textCases[] = {{1000, "1k"}, {999, "999"}, {2000, "2k"}, {999.95, "1k"}, {50, "50"}};
  for (const Text& c : textCases)
    EXPECT_EQ(str(s.getLabelText(c.value)), c.expected) << c.value;
}

TEST(RulerScale, LabelTexts) {
  struct Case {
    const char* format;
    bool isLog;
    double value;
    const char* expected;
  } cases[] = {
      {"%.0f", false, -0.2, "0"},     {"%.0f", false, -0.7, "-1"},
      {"%.1f", false, -0.04, "-0.0"}, {"%.2f dB", false, 1.5, "1.50 dB"},
      {"%d", false, 3, "3"},          {"%s", false, 3, "3"},
      {"", false, 0.25, "0.25"},      {"%g%%", false, 50, "50%"},
      {"%.0f", true, 1500, "2k"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(str(CRulerScale::formatLabel(c.isLog, CString(c.format), nullptr, c.value, 0, 1)),
              c.expected)
        << c.format << " " << c.value;
}

TEST(RulerScale, WaveformAxisMirrorsAroundTheCentre) {
  CRulerScale s;
  vertical(s, 101);
  s.isWaveform = 1;
  s.labelFormat = CString("%.2f");
  s.labelSize = 8;
  s.minLabelPitch = 12.8;
  s.isHideOverlappingLabels = 0;
  s.steppings.add(stepping(0.05, 0.25, 0.5));
  s.rebuild(true);
  EXPECT_DOUBLE_EQ(s.span, 50.0);
  EXPECT_EQ(str(s.labels[0]->text), "1.00");
  EXPECT_DOUBLE_EQ(s.labels[0]->position, 0.0);
  EXPECT_EQ(str(s.labels[1]->text), "1.00");
  EXPECT_DOUBLE_EQ(s.labels[1]->position, 100.0);
  EXPECT_EQ(str(s.labels[2]->text), "0.00");
  EXPECT_DOUBLE_EQ(s.labels[2]->position, 50.0);
  EXPECT_NEAR(s.getPosition(1.0, false, true), 0.0, kTol);
  EXPECT_NEAR(s.getPosition(0.0, false, true), 50.0, kTol);
  EXPECT_NEAR(s.getPosition(0.5, false, true), 25.0, kTol);
  // Each stepped label above the centre has a copy at the mirrored position.
  int32_t above = 0;
  for (const CRulerLabel* l : s.labels) {
    if (l->position <= 0.0 || l->position >= 50.0) continue;
    ++above;
    bool mirrored = false;
    for (const CRulerLabel* m : s.labels)
      if (m->text == l->text && std::fabs(m->position - (100.0 - l->position)) < kTol)
        mirrored = true;
    EXPECT_TRUE(mirrored) << str(l->text);
  }
  EXPECT_GT(above, 0);
  for (const auto& layer : s.tickLayers)
    for (const CRulerTick& t : layer) {
      bool mirrored = false;
      for (const auto& other : s.tickLayers)
        for (const CRulerTick& m : other)
          if (std::fabs(m.position - (100.0 - t.position)) < kTol) mirrored = true;
      EXPECT_TRUE(mirrored) << t.position;
    }
}

TEST(RulerScale, TitlesGiveTheLabels) {
  test::BridgeFixture f;
  auto* list = dynamic_cast<CValueList*>(test::make(f.ui, "ui:value-list-manual", "titles"));
  ASSERT_NE(list, nullptr);
  struct Case {
    std::vector<std::string> titles;
    std::vector<double> positions;
  } cases[] = {
      {{"L", "C", "R"}, {0, 50, 100}},
      {{"Mono"}, {50}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    CStringList v;
    for (const auto& t : c.titles) v.add(CString(t.c_str()));
    CError::free(list->setValues(v));
    CRulerScale s;
    s.titles.init(f.ui, CString("ui.titles"), CString(), nullptr, CString());
    vertical(s, 101);
    s.isLabelsLinear = 1;
    s.labelSize = 10;
    s.rebuild(true);
    ASSERT_EQ(s.labels.count(), int32_t(c.positions.size()));
    for (size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_DOUBLE_EQ(s.labels[int32_t(i)]->position, c.positions[i]);
      EXPECT_EQ(str(s.labels[int32_t(i)]->text), c.titles[c.titles.size() == 1 ? 0 : i]);
    }
  }
  // A crowded inner title is skipped; the two ends always stay.
  CStringList many;
  for (int i = 0; i < 21; ++i) many.add(CString::fromInt(i));
  CError::free(list->setValues(many));
  CRulerScale s;
  s.titles.init(f.ui, CString("ui.titles"), CString(), nullptr, CString());
  vertical(s, 101);
  s.isLabelsLinear = 1;
  s.labelSize = 12;
  s.rebuild(true);
  EXPECT_EQ(str(s.labels[0]->text), "0");
  EXPECT_EQ(str(s.labels[s.labels.count() - 1]->text), "20");
  for (int32_t i = 1; i < s.labels.count(); ++i)
    EXPECT_GE(s.labels[i]->position - s.labels[i - 1]->position, i == s.labels.count() - 1 ? 0 : 12);
  EXPECT_LT(s.labels.count(), 21);
}

TEST(RulerScale, LineCountHalvesUntilEnoughAreVisible) {
  struct Case {
    int32_t lineCount;
    double from, to;
    std::vector<double> positions;  // in label order
    int32_t firstPassTicks;
  } cases[] = {
      {3, 0, 101, {100, 50, 0}, 3},
      // Upper half visible: the first pass gives 50 and 0, the midpoint pass 25.
      {3, 0, 50, {50, 0, 25}, 2},
      {4, 0, 60, {33.333333333333336, 0, 50, 16.666666666666668}, 2},
      // The midpoint pass would make 4 of 3: it is discarded and the layout ends.
      {3, 0, 80, {50, 0}, 2},
      // Nothing visible: the passes end after their bound with no label.
      {3, 200, 300, {}, 0},
  };
  for (const Case& c : cases) {
    CRulerScale s;
    vertical(s, 101);
    s.visibleFrom = c.from;
    s.visibleTo = c.to;
    s.lineCount = c.lineCount;
    s.rebuild(true);
    ASSERT_EQ(s.labels.count(), int32_t(c.positions.size())) << c.lineCount << " " << c.to;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_NEAR(s.labels[int32_t(i)]->position, c.positions[i], 1e-6) << c.to << " " << i;
      EXPECT_TRUE(s.labels[int32_t(i)]->text.isEmpty());  // no parameter
    }
    EXPECT_EQ(s.tickLayers[1].count(), c.firstPassTicks) << c.to;
    EXPECT_EQ(s.tickLayers[0].count(), s.labels.count() - c.firstPassTicks) << c.to;
  }
}

TEST(RulerScale, RebuildsReplaceAndHostileStepsEnd) {
  CRulerScale s;
  vertical(s, 101);
  s.labelFormat = CString("%.3f");
  s.steppings.add(stepping(1e-300, 1e-300, 1e-300));
  s.rebuild(true);  // ends: the candidates are bounded
  const int32_t first = s.labels.count();
  s.rebuild(true);
  EXPECT_EQ(s.labels.count(), first);
  s.steppings[0] = stepping(0.0, 0.0, 0.0);
  s.rebuild(true);
  EXPECT_EQ(texts(s), (std::vector<std::string>{"1.000", "0.000"}));
  // Percent steps follow the range on every rebuild.
  CRulerStepping p;
  for (int k = 0; k < 3; ++k) {
    p.isPercent[k] = 1;
    p.percent[k] = 0.25 * (k + 1);
  }
  s.steppings[0] = p;
  s.maxValue = 8;
  s.isHideOverlappingLabels = 0;
  s.rebuild(true);
  EXPECT_DOUBLE_EQ(s.steppings[0].step[2], 6.0);
  EXPECT_DOUBLE_EQ(s.steppings[0].step[1], 4.0);
  EXPECT_NE(labelWithText(s, "4.000"), nullptr);
}

}  // namespace
}  // namespace zun
