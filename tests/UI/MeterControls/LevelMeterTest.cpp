// The level meter in a window: lamp length and count, scale ends written to the ruler,
// bar widths, the grey lamp image, density steps against the decay formula computed
// here (tolerance 1e-12), the draw items of levels, peaks and thresholds, the threshold
// gesture handed to the threshold knob (and to nothing else), whose drag moves the
// threshold, with the pointer put back on the threshold, what happens without a range or
// a ruler, and the registration row.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "CAudioVizData.h"
#include "CImageDrawItem.h"
#include "CRunLoop.h"
#include "CLinearBitmap.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "EditorInput.h"
#include "support/MeterScene.h"

namespace zun {
namespace {

using test::CMeterScene;
using test::CMeterSetup;

CMeterSetup vertical(double height, const char* lampSize, test::MeterAttrs more = {}) {
  CMeterSetup s;
  s.height = height;
  s.width = 16;
  s.attrs = {{"is-vertical", "true"}, {"lamp-size", lampSize}};
  for (const auto& a : more) s.attrs.push_back(a);
  return s;
}

// The grey levels of a compiled lamp image, drawn through a white ramp (shade g is g).
std::vector<std::vector<int>> greys(CImageLayerData* layer) {
  CColorRamp white;
  CColor::buildLinearRamp(white, 255, 255, 255);
  CLinearBitmap canvas;
  EXPECT_EQ(canvas.resize(layer->width, layer->height, true), nullptr);
  CImageDrawItem item;
  CImageDrawItem::init(item, layer, &white, true, 1.0);
  canvas.drawImageLayer(item, 0, 0, {0, 0, layer->width, layer->height});
  std::vector<std::vector<int>> rows(size_t(layer->height));
  for (int32_t y = 0; y < layer->height; ++y)
    for (int32_t x = 0; x < layer->width; ++x) rows[size_t(y)].push_back(canvas.at(x, y).red);
  return rows;
}

TEST(LevelMeterLamps, LampLengthCountAndTheScaleEnds) {
  struct Case {
    const char* name;
    double height;
    const char* lampSize;
    double scale;
    test::MeterAttrs more;
    int32_t lampLength, lamps, offset, partial;
    double maxPos, minPos;  // written to the ruler's scale
  } cases[] = {
      {"lamp-size 4 at 1.5", 100, "4", 1.5, {}, 6, 25, 0, 0, 0, 149},
      {"L 100, ls 6", 100, "6", 1, {}, 6, 17, 0, 0, 0, 99},
      {"L 100, ls 7: the cut lamp is off the scale", 100, "7", 1, {}, 7, 15, 0, 2, 2, 99},
      {"flat zero-based L 100", 100, "4", 1, {{"is-flat", "true"}, {"is-zerobase", "true"}}, 1, 99, 0, 0, 1, 99},
      {"flat zero-based L 101", 101, "4", 1, {{"is-flat", "true"}, {"is-zerobase", "true"}}, 1, 101, 0, 0, 0, 100},
      {"zero-based L 101, ls 10", 101, "10", 1, {{"is-zerobase", "true"}}, 10, 9, -5, 0, 5, 94},
      {"zero-based L 101, ls 10, from the start", 101, "10", 1,
       {{"is-zerobase", "true"}, {"is-inverted", "true"}}, 10, 9, 6, 0, 5, 94},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMeterSetup setup = vertical(c.height, c.lampSize, c.more);
    setup.tones = CMeterScene::kRedLamps;
    CMeterScene s(setup);
    ASSERT_EQ(s.error, "");
    s.level(0, 6, 6);
    // The lamp count as painted: runs of lamps along the middle of bar 0 (8 units wide);
    // a flat meter's lamps are one pixel each without a separator, so there it is the
    // pixels of the one run.
    const std::vector<int64_t> runs = s.lampRuns(s.paint(c.scale), int64_t(4 * c.scale));
    int64_t pixels = 0;
    for (int64_t n : runs) pixels += n;
    EXPECT_EQ(c.lampLength == 1 ? pixels : int64_t(runs.size()), c.lamps);
    EXPECT_EQ(s.meter->lampImageHeight, c.lampLength);
    EXPECT_EQ(s.meter->lampOffset, c.offset);
    EXPECT_EQ(s.meter->partialLampSize, c.partial);
    EXPECT_DOUBLE_EQ(s.ruler->scale.maxPos, c.maxPos);
    EXPECT_DOUBLE_EQ(s.ruler->scale.minPos, c.minPos);
    EXPECT_TRUE(s.ruler->isExtentsGiven);
  }
}

TEST(LevelMeterLamps, ALampShorterThanAPixelOrLongerThanAnyViewIsRefused) {
  for (const char* size : {"0.4", "0", "1e12", "nan"}) {
    SCOPED_TRACE(size);
    // (With "is-update-ruler-scale" the layout pass itself would return the error.)
    CMeterScene s(vertical(100, size, {{"is-update-ruler-scale", "false"}}));
    s.layoutAt(1);
    EXPECT_FALSE(s.meter->prepare());
    // Nothing of the lamp layout was made, and the ruler keeps its ends.
    EXPECT_EQ(s.meter->lampImageHeight, 0);
    EXPECT_FALSE(s.ruler->isExtentsGiven);
  }
}

TEST(LevelMeterLamps, BarWidthsFillTheThickness) {
  struct Case {
    const char* name;
    bool halfMargin;
    int32_t width;
    std::vector<uint32_t> extra;
  } cases[] = {
      {"four bars in 30", false, 7, {1, 0, 1, 0}},
      {"four bars in 30, half-lamp margin", true, 9, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMeterSetup setup = vertical(100, "6", {{"is-half-lamp-margin", c.halfMargin ? "true" : "false"}});
    setup.width = 30;
    setup.channels = 4;
    CMeterScene s(setup);
    s.layoutAt(1);
    EXPECT_EQ(s.meter->lampImageWidth, c.width);
    std::vector<uint32_t> extra(s.meter->barExtraPixels.begin(), s.meter->barExtraPixels.end());
    EXPECT_EQ(extra, c.extra);
  }
}

TEST(LevelMeterLamps, LampImageSeparatorAndShading) {
  {
    SCOPED_TRACE("vertical lamp 8 x 6");
    CMeterSetup setup = vertical(100, "6");
    setup.width = 8;
    setup.channels = 1;
    CMeterScene s(setup);
    s.layoutAt(1);
    ASSERT_EQ(s.meter->lampImageWidth, 8);
    ASSERT_EQ(s.meter->lampImageHeight, 6);
    const std::vector<std::vector<int>> expected = {
        {100, 100, 100, 100, 100, 100, 100, 100}, {160, 255, 255, 255, 255, 255, 255, 160},
        {160, 240, 240, 240, 240, 240, 240, 160}, {160, 224, 224, 224, 224, 224, 224, 160},
        {160, 208, 208, 208, 208, 208, 208, 160}, {160, 160, 160, 160, 160, 160, 160, 160}};
    EXPECT_EQ(greys(s.meter->lampImages[0]), expected);
    // The image for bars one pixel wider has the same rows, one column more.
    EXPECT_EQ(s.meter->lampImages[1]->width, 9);
  }
  {
    SCOPED_TRACE("horizontal lamp 10 long");
    CMeterSetup setup;
    setup.width = 100;
    setup.height = 6;
    setup.channels = 1;
    setup.attrs = {{"lamp-size", "10"}};
    CMeterScene s(setup);
    s.layoutAt(1);
    ASSERT_EQ(s.meter->lampImageWidth, 10);
    ASSERT_EQ(s.meter->lampImageHeight, 6);
    const std::vector<int> shaded = {255, 248, 240, 232, 224, 216, 208, 200, 192, 100};
    const auto rows = greys(s.meter->lampImages[0]);
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(rows[size_t(y)], shaded) << "row " << y;
    EXPECT_EQ(rows[0][3], 160);
    EXPECT_EQ(rows[0][9], 100);
  }
}

// A meter of one lamp, lit: across the middle of bar 0 the lamp's brightest row (grey 255,
// after its separator) is the first zone's colour exactly, as the bar image copies it.
TEST(LevelMeterLamps, OneLampHasOnlyTheFirstZoneColour) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CMeterScene s(vertical(10, "10"));
    s.level(0, 6, 6);
    const test::CPicture p = s.paint(scale);
    std::vector<int> brightest = {0, 0, 0};
    for (int64_t y = 0; y < int64_t(10 * scale); ++y) {
      const std::vector<int> c = test::rgbAt(p, int64_t(4 * scale), y);
      if (c[0] + c[1] + c[2] > brightest[0] + brightest[1] + brightest[2]) brightest = c;
    }
    auto zone = [&](int32_t slot) {
      const CPixel32 z = s.meter->colorTable->getRamp(slot)->shades[255];
      return std::vector<int>{z.red, z.green, z.blue};
    };
    EXPECT_EQ(brightest, zone(CLevelMeter::kZone1));
    ASSERT_NE(zone(CLevelMeter::kZone1), zone(CLevelMeter::kZone2));
  }
}

// The channel rulers get the bar centres as their ends and a label size of a bar's width;
// a minimal meter hides its channel ruler through an event to itself.
TEST(LevelMeterRulers, CrossRulersFollowTheBars) {
  struct Case {
    const char* name;
    test::MeterAttrs more;
    double scale;
    double maxPos, minPos, labelSize;
  } cases[] = {
      {"two bars in 24", {}, 1, 6, 18, 11},
      {"two bars in 24 at scale 2", {}, 2, 12, 36, 11},
      {"half-lamp margin", {{"is-half-lamp-margin", "true"}}, 1, 1, 24, 11},
      {"a label size of its own", {{"ruler-label-size", "7"}}, 1, 6, 18, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMeterSetup setup = vertical(100, "10", c.more);
    setup.width = 24;
    setup.attrs.push_back({"ruler-corr-freqs", "ui.main.corr"});
    CMeterScene s(setup);
    auto* corr = dynamic_cast<CRuler*>(s.add(s.main, "mtest:ruler", "corr", {{"placement", "overlay"}, {"hairline-lengths", "0 0 0 0"}}));
    ASSERT_NE(corr, nullptr);
    s.layoutAt(c.scale);
    EXPECT_DOUBLE_EQ(corr->scale.maxPos, c.maxPos);
    EXPECT_DOUBLE_EQ(corr->scale.minPos, c.minPos);
    EXPECT_TRUE(corr->isExtentsGiven);
    EXPECT_DOUBLE_EQ(corr->getAttrDouble("label-size"), c.labelSize);
  }
  for (bool minimal : {false, true}) {
    SCOPED_TRACE(minimal ? "minimal" : "every channel");
    CMeterSetup setup = vertical(100, "10", {{"is-minimal", minimal ? "true" : "false"}});
    setup.attrs.push_back({"ruler-channels", "ui.main.channels"});
    CMeterScene s(setup);
    CView* channels = s.add(s.main, "mtest:ruler", "channels", {{"placement", "overlay"}, {"hairline-lengths", "0 0 0 0"}});
    s.layoutAt(1);
    CRunLoop::current()->runPending();
    EXPECT_EQ(channels->getAttrBool("is-hidden"), minimal);
  }
}

TEST(LevelMeterParams, ZoneParametersRebuildAndThePeakTimeDoesNot) {
  CMeterSetup setup = vertical(100, "10", {{"zone-red", "-1"}, {"zone-yellow", "-20"}});
  setup.params = {{"ui-param-zone-red", -3}, {"ui-param-zone-yellow", -30}, {"ui-param-peaktime", 2.5}};
  CMeterScene s(setup);
  ASSERT_EQ(s.error, "");
  ASSERT_TRUE(s.layoutAndPrepare(1));
  // The attached parameters replace the attributes.
  EXPECT_DOUBLE_EQ(s.meter->zoneRed, -3);
  EXPECT_DOUBLE_EQ(s.meter->zoneYellow, -30);
  EXPECT_DOUBLE_EQ(s.meter->peakTime, 2.5);
  EXPECT_NEAR(s.meter->zoneRedPos, 57.0 / 66.0, 1e-12);
  ASSERT_FALSE(s.meter->layoutChanged);
  ASSERT_EQ(s.params[2]->setAttrDouble(CString("shared-attribute-value"), 0.5, true), nullptr);
  EXPECT_DOUBLE_EQ(s.meter->peakTime, 0.5);
  EXPECT_FALSE(s.meter->layoutChanged);
  ASSERT_EQ(s.params[0]->setAttrDouble(CString("shared-attribute-value"), 0.0, true), nullptr);
  EXPECT_DOUBLE_EQ(s.meter->zoneRed, 0.0);
  EXPECT_TRUE(s.meter->layoutChanged);
  ASSERT_TRUE(s.meter->prepare());
  EXPECT_NEAR(s.meter->zoneRedPos, 60.0 / 66.0, 1e-12);
}

TEST(LevelMeterParams, FlatToItsOwnValueChangesNothing) {
  CMeterScene s(vertical(100, "10", {{"is-density-mode", "true"}}));
  ASSERT_TRUE(s.layoutAndPrepare(1));
  s.level(0, -20, -20);
  s.meter->onChannelLevel(0, 0, 0.1);
  ASSERT_EQ(s.meter->densityHistograms.count(), 1);
  ASSERT_EQ(s.meter->setAttr(CString("is-flat"), CString("false"), true), nullptr);
  EXPECT_EQ(s.meter->densityHistograms.count(), 1);
  EXPECT_FALSE(s.meter->layoutChanged);
  ASSERT_EQ(s.meter->setAttr(CString("is-flat"), CString("true"), true), nullptr);
  EXPECT_EQ(s.meter->densityHistograms.count(), 0);
  EXPECT_TRUE(s.meter->layoutChanged);
}

// --- Density --------------------------------------------------------------------------------

// Vertical, ten lamps of 10 pixels over -60 .. 6: the level -53.4 sits at 0.49 lamps, -7.2
// at 7.42 lamps (position 99 t, less half a lamp), so lamps 1 to 7 lie wholly between.
TEST(LevelMeterDensity, DecayAndGainPerStep) {
  for (bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "lamps");
    CMeterScene s(vertical(100, "10", {{"is-density-mode", "true"}}));
    s.layoutAt(1);
    ASSERT_TRUE(s.meter->prepare());
    if (flat) {
      // Same geometry, the flat gain: the lamps stay, only the weight changes.
      s.meter->isFlat = true;
    }
    auto step = [&](double level, double t) {
      s.level(0, level, level);
      s.meter->onChannelLevel(0, 0, t);
    };
    step(-53.4, 0.0);
    step(-53.4, 0.1);
    // The first steps of a new channel have time step 0: nothing is added.
    ASSERT_EQ(s.meter->densityHistograms.count(), 1);
    for (double d : *s.meter->densityHistograms[0]) EXPECT_EQ(d, 0.0);
    step(-7.2, 0.2);
    const CArray<double>& h = *s.meter->densityHistograms[0];
    const double gain = flat ? 1.2 : 0.9;
    ASSERT_EQ(h.count(), 10);
    // Lamps: -53.4 at 0.49, -7.2 at 7.42, lamps 1 to 7 wholly between. Flat (no half-lamp
    // shift): 0.99 and 7.92, and the first lamp of a span of two or more is skipped.
    const int first = flat ? 2 : 1;
    for (int j = first; j <= 7; ++j) EXPECT_NEAR(h[j], gain, 1e-12) << "lamp " << j;
    EXPECT_EQ(h[9], 0.0);
    const std::vector<double> before(h.begin(), h.end());
    step(-7.2, 0.3);
    // Lamps far from the level only decay, by 10^-0.1 for 0.1 s of a 1 s peak time.
    const double decay = std::pow(10.0, -0.1);
    EXPECT_NEAR(h[2], before[2] * decay, 1e-12);
    EXPECT_NEAR(h[3], before[3] * decay, 1e-12);
  }
}

TEST(LevelMeterDensity, APeakTimeThatIsNoPositiveNumberCountsAsAMillisecond) {
  auto run = [](double peakTime) {
    CMeterScene s(vertical(100, "10", {{"is-density-mode", "true"}}));
    s.layoutAt(1);
    EXPECT_TRUE(s.meter->prepare());
    s.meter->peakTime = peakTime;
    for (double t : {0.0, 0.0001, 0.0002, 0.0003}) {
      s.level(0, t < 0.00015 ? -53.4 : -7.2, 0);
      s.meter->onChannelLevel(0, 0, t);
    }
    return std::vector<double>(s.meter->densityHistograms[0]->begin(),
                               s.meter->densityHistograms[0]->end());
  };
  const std::vector<double> reference = run(0.001);
  for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
    const std::vector<double> h = run(bad);
    ASSERT_EQ(h.size(), reference.size());
    for (size_t j = 0; j < h.size(); ++j) {
      EXPECT_TRUE(std::isfinite(h[j])) << bad;
      EXPECT_DOUBLE_EQ(h[j], reference[j]) << bad << " lamp " << j;
    }
  }
}

TEST(LevelMeterDensity, OnlyTheDensityModeListensAndAResetEmptiesEverything) {
  CMeterScene s(vertical(100, "10"));
  s.layoutAt(1);
  s.level(0, -20, -20);
  s.meter->onChannelLevel(0, 0, 0.5);
  EXPECT_EQ(s.meter->densityHistograms.count(), 0);
  EXPECT_EQ(s.meter->channelTimes.count(), 0);
  s.meter->setDensityMode(true);
  s.level(0, -20, -20);
  s.meter->onChannelLevel(0, 0, 0.5);
  s.meter->onChannelLevel(0, 0, 0.6);
  EXPECT_EQ(s.meter->densityHistograms.count(), 1);
  EXPECT_DOUBLE_EQ(s.meter->channelTimeSteps[0], 0.6 - 0.5);
  s.meter->onChannelLevel(0, -1, 0.0);
  EXPECT_EQ(s.meter->densityHistograms.count(), 0);
  EXPECT_EQ(s.meter->channelTimes.count(), 0);
  EXPECT_EQ(s.meter->channelDensityLevels.count(), 0);
}

TEST(LevelMeterDensity, NearlyEqualDensitiesShareOneItem) {
  struct Case {
    const char* name;
    double second;
    int items;
  } cases[] = {{"0.5 and 0.5004", 0.5004, 3}, {"0.5 and 0.51", 0.51, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMeterScene s(vertical(100, "10"));
    s.layoutAt(1);
    ASSERT_TRUE(s.meter->prepare());
    CArray<double> h;
    for (double d : {0.0, 0.5, c.second, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}) h.add(d);
    s.meter->freeDrawItems();
    s.meter->addDensityRuns(0, h);
    // Lamp 0, the run of the two, lamps 3 to 10 (the last past the end).
    EXPECT_EQ(s.meter->drawItems.count(), c.items);
  }
}

// --- Draw items -------------------------------------------------------------------------------

const CLevelMeterDrawItem* itemAt(CLevelMeter* m, double y, double height) {
  for (const CLevelMeterDrawItem* i : m->drawItems)
    if (i->image && i->hasRegion && i->y == y && i->height == height) return i;
  return nullptr;
}

TEST(LevelMeterDraw, ALevelAtTheRangeMinimumLightsLampZeroHalf) {
  CMeterScene s(vertical(100, "10"));
  s.level(0, -60, -60);
  ASSERT_TRUE(s.layoutAndPrepare(1));
  // Lamp 0 is the lowest: rows 90 to 99 of the view; the others stand above it.
  const CLevelMeterDrawItem* lamp0 = itemAt(s.meter, 90, 10);
  const CLevelMeterDrawItem* rest = itemAt(s.meter, 0, 90);
  ASSERT_NE(lamp0, nullptr);
  ASSERT_NE(rest, nullptr);
  EXPECT_NEAR(lamp0->opacity, 0.1 + 0.9 * 0.5, 1e-12);
  EXPECT_NEAR(rest->opacity, 0.1, 1e-12);
}

TEST(LevelMeterDraw, ChannelsWithoutDataAreNotDrawnAndFullLevelsAreLit) {
  CMeterScene s(vertical(100, "10"));
  s.level(0, 6, 6);
  ASSERT_TRUE(s.layoutAndPrepare(1));
  // Channel 1 has no data and no active channel of its group before it... but channel 0
  // is active in the same group, so bar 1 shows channel 0.
  int lit = 0;
  for (const CLevelMeterDrawItem* i : s.meter->drawItems)
    if (i->image && i->opacity > 0.99) ++lit;
  EXPECT_EQ(lit, 2);
  // A group of its own: bar 1 gets nothing.
  s.listener->groupPerChannel[1] = 1;
  ASSERT_TRUE(s.meter->prepare());
  for (const CLevelMeterDrawItem* i : s.meter->drawItems) EXPECT_LT(i->imageX, 10 + 8);
}

TEST(LevelMeterDraw, APeakAtTheRedLimitIsRed) {
  struct Case {
    double peak;
    int32_t slot;
  } cases[] = {{0.0, CLevelMeter::kPeakRed}, {3.0, CLevelMeter::kPeakRed}, {-0.5, CLevelMeter::kPeak}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak);
    CMeterScene s(vertical(100, "10", {{"is-peak-shown", "true"}, {"zone-red", "0"}, {"zone-yellow", "-18"}}));
    s.level(0, -30, c.peak);
    s.level(1, -30, -30);
    ASSERT_TRUE(s.layoutAndPrepare(1));
    const CLevelMeterDrawItem* peak = nullptr;
    for (const CLevelMeterDrawItem* i : s.meter->drawItems)
      if (!i->hasRegion && !peak) peak = i;
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(s.meter->colorTable->getRamp(CLevelMeter::kPeak),
              s.meter->colorTable->getRamp(CLevelMeter::kPeakRed));
    EXPECT_EQ(peak->colour, s.meter->colorTable->getRamp(c.slot));
  }
}

TEST(LevelMeterDraw, ALevelOrPeakThatIsNoNumberLightsNothing) {
  CMeterScene s(vertical(100, "10", {{"is-peak-shown", "true"}}));
  s.level(0, std::nan(""), std::nan(""));
  s.level(1, -30, -30);
  ASSERT_TRUE(s.layoutAndPrepare(1));
  int peaks = 0;
  for (const CLevelMeterDrawItem* i : s.meter->drawItems) {
    EXPECT_TRUE(std::isfinite(i->y) && std::isfinite(i->height));
    if (!i->hasRegion) ++peaks;
    // Bar 0 shows every lamp unlit.
    if (i->hasRegion && i->imageX == 0) {
      EXPECT_NEAR(i->opacity, 0.1, 1e-12);
    }
  }
  EXPECT_EQ(peaks, 1);
}

TEST(LevelMeterDraw, ThePeakLampStaysInsideTheView) {
  CMeterScene s(vertical(100, "10", {{"is-peak-shown", "true"}}));
  s.level(0, 6, 6);
  s.level(1, -300, -300);
  ASSERT_TRUE(s.layoutAndPrepare(1));
  const double top = s.meter->getArea()->totalRect.y;
  for (const CLevelMeterDrawItem* i : s.meter->drawItems)
    if (!i->hasRegion) {
      EXPECT_GE(i->imageY, top);
    }
}

TEST(LevelMeterDraw, TheThresholdMarkIsScalePlusOnePixelsThick) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CMeterSetup setup = vertical(100, "10");
    setup.threshold = true;
    CMeterScene s(setup);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.meter->thresholds().count(), 2);
    ASSERT_TRUE(s.layoutAndPrepare(scale));
    std::vector<const CLevelMeterDrawItem*> marks;
    for (const CLevelMeterDrawItem* i : s.meter->drawItems)
      if (!i->image) marks.push_back(i);
    ASSERT_EQ(marks.size(), 2u);
    const double th = scale + 1.0;
    // Centred on the threshold's position: -12 of -60 .. 6 on 100 scale pixels.
    const double p = (6.0 - -12.0) / 66.0 * (100.0 * scale - 1.0);
    for (const CLevelMeterDrawItem* m : marks) {
      EXPECT_EQ(m->height, th);
      EXPECT_DOUBLE_EQ(m->y, p - std::floor(th / 2.0));
      EXPECT_EQ(m->colour, s.meter->colorTable->getRamp(CLevelMeter::kThreshold));
      EXPECT_EQ(m->colour->shades[255].blue, 255);
    }
  }
}

// --- Threshold gesture ---------------------------------------------------------------------

CAttrMap at(double x, double y) {
  return test::pointerData(x, y, {{"button", "76"}});
}

TEST(LevelMeterGesture, PressMoveReleasePutsThePointerOnTheThreshold) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CMeterSetup setup = vertical(100, "10");
    setup.threshold = true;
    CMeterScene s(setup);
    ASSERT_EQ(s.error, "");
    ASSERT_TRUE(s.layoutAndPrepare(scale));
    const CViewRect r = s.meter->getArea()->totalRect;
    // The pointer travels 2 points between press and move: the knob's drag step of 0.05
    // of the range per point makes that 0.1 of the range, 6.6 dB, the knob's own way.
    const std::pair<const char*, double> steps[] = {{"press", 100.0}, {"move", 98.0}, {"release", 98.0}};
    for (const auto& [step, pointY] : steps) {
      s.data->hid.eventY = s.data->hid.pointerY = pointY;
      CAttrMap d = at(5, 40);
      const std::string name = std::string("mouse-") + step;
      ASSERT_EQ(s.meter->runEvent(CString(name.c_str()), d), nullptr) << step;
    }
    const std::vector<std::string> expected = {
        "mouse-press is-from-level-meter=1 is-level-meter-vertical=1",
        "mouse-move is-from-level-meter=1 is-level-meter-inverse=0 is-level-meter-vertical=1",
        "mouse-release"};
    EXPECT_EQ(test::knobEvents(), expected);
    const double threshold = s.meter->thresholds().find(s.meter->currentThresholdIndex())->value;
    EXPECT_NEAR(threshold, -12.0 + 0.1 * 66.0, 1e-3);
    // The pointer now sits on the threshold: pixels of the meter, whose scale runs from
    // 6 at the top to -60 at pixel 100 s - 1 (tolerance 0.01 point).
    const double bottom = 100.0 * scale - 1.0;
    const std::vector<CGPoint> warps = s.warps();
    ASSERT_FALSE(warps.empty());
    EXPECT_NEAR(warps.back().y, (r.y + (6.0 - threshold) / 66.0 * bottom) / scale, 0.01);
  }
}

TEST(LevelMeterGesture, PressAndReleaseAloneLeaveThePointer) {
  CMeterSetup setup = vertical(100, "10");
  setup.threshold = true;
  CMeterScene s(setup);
  ASSERT_TRUE(s.layoutAndPrepare(1));
  test::pointerAt(s.data->hid, 30, 70);
  CAttrMap press = at(5, 40), release = at(5, 40);
  ASSERT_EQ(s.meter->runEvent(CString("mouse-press"), press), nullptr);
  ASSERT_EQ(s.meter->runEvent(CString("mouse-release"), release), nullptr);
  // The knob puts the pointer back where its drag started; the meter moves it nowhere.
  for (const CGPoint& w : s.warps()) {
    EXPECT_DOUBLE_EQ(w.x, 30.0);
    EXPECT_DOUBLE_EQ(w.y, 70.0);
  }
  EXPECT_EQ(s.meter->thresholds().find(s.meter->currentThresholdIndex())->value, -12.0);
  EXPECT_EQ(test::knobEvents().size(), 2u);
}

TEST(LevelMeterGesture, WithoutAKnobNothingIsHandedOver) {
  // No target, and a target whose ".knob-base" is a view but no knob.
  for (const char* target : {"", "ui.main.other"}) {
    SCOPED_TRACE(target);
    CMeterSetup setup = vertical(100, "10");
    setup.threshold = true;
    CMeterScene s(setup);
    CView* other = s.add(s.main, "ui:view", "other", {{"placement", "overlay"}, {"width", "1"}, {"height", "1"}});
    s.add(other, "ui:view", "knob-base", {{"placement", "overlay"}, {"width", "1"}, {"height", "1"}});
    ASSERT_TRUE(s.layoutAndPrepare(1));
    ASSERT_EQ(s.meter->setAttr(CString("target-knob"), CString(target), true), nullptr);
    for (const char* event : {"mouse-press", "mouse-move", "mouse-release"}) {
      CAttrMap d = at(5, 40);
      ASSERT_EQ(s.meter->runEvent(CString(event), d), nullptr);
    }
    EXPECT_TRUE(test::knobEvents().empty());
    // The dragged flags still follow the gesture; the release moves nothing.
    EXPECT_TRUE(s.meter->isLeftDragged);
    EXPECT_TRUE(s.warps().empty());
  }
}

// --- Channels that come with the records --------------------------------------------------

// A meter laid out before its first record has no bars; the records of a stereo output
// bring two channels, and the next prepare lays out two bars and draws their levels.
TEST(LevelMeterChannels, ChannelsThatArriveAfterTheLayoutGetBars) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    CMeterSetup setup = vertical(100, "10");
    setup.channels = 0;
    CMeterScene s(setup);
    ASSERT_EQ(s.error, "");
    EXPECT_FALSE(s.layoutAndPrepare(scale));
    EXPECT_TRUE(s.meter->barExtraPixels.isEmpty());
    for (uint32_t c : {0u, 1u}) {
      CAudioVizDataMeter record;
      record.channelIndex = c;
      record.level = record.peak = 0.5;
      s.listener->onVizData(CString("levels"), &record);
    }
    ASSERT_EQ(s.listener->channelCount(), 2);
    ASSERT_TRUE(s.meter->prepare());
    EXPECT_EQ(s.meter->barExtraPixels.count(), 2);
    // Two bars of 8 scale pixels each (16 units wide), both drawn.
    EXPECT_EQ(s.meter->lampImageWidth, int32_t(8 * scale));
    std::set<double> bars;
    for (const CLevelMeterDrawItem* i : s.meter->drawItems)
      if (i->image && i->hasRegion) bars.insert(i->x);
    EXPECT_EQ(bars, (std::set<double>{0.0, 8 * scale}));
  }
}

// --- Without a range or a ruler -------------------------------------------------------------

TEST(LevelMeterTargets, AMissingRangeOrRulerMakesTheRangeNotValid) {
  struct Case {
    const char* name;
    bool range, ruler;
  } cases[] = {{"no min-max", false, true}, {"no ruler-scale", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMeterSetup setup = vertical(100, "10");
    setup.withRange = c.range;
    setup.withRuler = c.ruler;
    CMeterScene s(setup);
    s.level(0, -6, -6);
    EXPECT_FALSE(s.layoutAndPrepare(1));
    EXPECT_FALSE(s.meter->isRangeValid);
    EXPECT_EQ(s.meter->drawItems.count(), 0);
    if (s.ruler) {
      EXPECT_FALSE(s.ruler->isExtentsGiven);
      EXPECT_EQ(s.ruler->scale.maxPos, 0.0);
      EXPECT_EQ(s.ruler->scale.minPos, 0.0);
    }
  }
  // A range of zero span is not valid either.
  CMeterSetup setup = vertical(100, "10");
  setup.rangeMin = setup.rangeMax = -6;
  CMeterScene s(setup);
  EXPECT_FALSE(s.layoutAndPrepare(1));
  EXPECT_DOUBLE_EQ(s.meter->zeroPos, -0.0001);
}

// --- Registration ------------------------------------------------------------------------------

TEST(LevelMeterRegistration, TheRowAddsItsEntriesToTheBase) {
  const CTypeRegistry::CCreator* c = CTypeRegistry::find(CString("ui:level-meter"));
  ASSERT_NE(c, nullptr);
  struct Entry {
    const char* name;
    bool setter;
    int takesData;  // -1 for setters
  } entries[] = {{"is-density-mode", true, -1}, {"is-flat", true, -1},
                 {"accept-single-band", true, -1}, {"width", true, -1},
                 {"min-max-update", false, 0}, {"show-ruler-channels", false, 1},
                 {"freeze", false, 1}, {"group-change", false, 0}, {"mouse-press", false, 1}};
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    if (e.setter) {
      EXPECT_NE(c->info->attrSetters.find(CString(e.name)), nullptr);
    } else {
      auto* n = c->info->eventHandlers.find(CString(e.name));
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->value.takesData, e.takesData);
    }
  }
}

}  // namespace
}  // namespace zun
