// The level-over-time graph: time titles, fill words, points placed by time (a point 1 s
// older than the newest lies period / width pixels per second to the left), grid lines
// every half second, the choice between records on one key, an inactive listener, the
// idle and frozen graph, the hover readouts and a period that is no positive number.
// Pixel positions are checked against the closed formulas written here (tolerance 1e-9).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CLevelMeterGraph.h"
#include "CLevelMeterListener.h"
#include "CLinearBitmap.h"
#include "CSectorMap.h"
#include "CValueList.h"
#include "CWindowSharedData.h"
#include "ClockNsec.h"
#include "support/LoopInstance.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace level_meter_graph_test {

using test::str;
using Attrs = std::vector<std::pair<const char*, std::string>>;

struct GraphFixture : test::BridgeFixture {
  GraphFixture() {
    test::ensureLoopEnvironment();
    test::loadEditorTemplates(root);
    clock_nsec_override_begin(5000000000ull);
    test::make(ui, "ptest:group-selector", "groupsel");
    test::make(ui, "ui:viz-exchange", "viz-exchange",
               {{"interface-client", "ui.client"}, {"timer-tag", "ui:update-timer"}, {"fps", "30"}});
    titles = dynamic_cast<CValueList*>(test::make(ui, "ui:value-list-manual", "timeline"));
    test::make(ui, "ui:min-max", "range", {{"min", "-60"}, {"max", "0"}, {"scale-power", "1"}});
    gainBox = test::make(ui, "core:object", "gainbox");
    test::make(gainBox, "core:object", "gain");
    timeBox = test::make(ui, "core:object", "timebox");
    test::make(timeBox, "core:object", "time");
  }
  ~GraphFixture() { clock_nsec_override_end(); }
  // A graph (root view) with listeners listening to "levels", 400 x 100 pixels at (0, 0).
  CLevelMeterGraph* graph(Attrs attrs, int listenerCount = 2) {
    Attrs all = {{"is-root-view", "true"},        {"min-max", "ui.range"},
                 {"ruler-timeline-values", "ui.timeline"}, {"export-gain", "ui.gainbox.gain"},
                 {"export-time", "ui.timebox.time"},       {"graph-period", "4.0"},
                 {"combo-mode", "max"},                    {"combo-mode-peak", "max"}};
    all.insert(all.end(), attrs.begin(), attrs.end());
    test::CChildWay way;
    way.makeChildren = [&](CObject* o) -> CError* {
      for (int i = 0; i < listenerCount; ++i) {
        CObject* child = nullptr;
        if (CError* e = test::tryMake(child, o, "ui:level-meter-listener", ("listener" + std::to_string(i)).c_str(),
                                      {{"viz-name", "levels"}, {"group-selector", "ui.groupsel"}}))
          return e;
      }
      return nullptr;
    };
    auto* g = dynamic_cast<CLevelMeterGraph*>(
        test::makeChild(ui, "ui:level-meter-graph", ("graph" + std::to_string(++n)).c_str(), all, nullptr, way));
    g->lastTotal = CViewRect{0, 0, 400, 100};
    return g;
  }
  // The window's time a given number of seconds after the newest data arrived.
  static void paintAfter(CLevelMeterGraph* g, double seconds) {
    if (g->sharedData) g->sharedData->frameTime = g->lastDataTime + seconds;
    g->prepare();
  }
  static double linear(double db) { return std::pow(10.0, db / 20.0); }
  CValueList* titles = nullptr;
  CObject* gainBox = nullptr;
  CObject* timeBox = nullptr;
  int n = 0;
};

TEST(LevelMeterGraph, TimeTitlesAndFillWords) {
  struct Case {
    double period;
    std::vector<std::string> titles;
  } cases[] = {
      {4.0, {"0.0", "-0.5", "-1.0", "-1.5", "-2.0", "-2.5", "-3.0", "-3.5", "-4.0"}},
      {3.2, {"0.0", "-0.5", "-1.0", "-1.5", "-2.0", "-2.5", "-3.0"}},
      {0.0, {"0.0"}},
      {-0.001, {}},
      {NAN, {}},
  };
  for (const Case& c : cases) {
    CStringList out;
    CLevelMeterGraph::timeTitles(c.period, out);
    std::vector<std::string> got;
    for (const CString* s : out) got.push_back(str(*s));
    EXPECT_EQ(got, c.titles) << c.period;
  }
  GraphFixture f;
  CLevelMeterGraph* g = f.graph({{"graph-period", "3.2"}});
  ASSERT_EQ(f.titles->titles().count(), 7);
  EXPECT_EQ(str(*f.titles->titles()[6]), "-3.0");
  CError::free(g->setAttr(CString("graph-period"), CString("4.0"), true));
  EXPECT_EQ(f.titles->titles().count(), 9);
  struct Fill {
    const char* word;
    int32_t mode;
  } fills[] = {{"top", 1}, {"bottom", 2}, {"Bottom", 0}, {"", 0}, {"none", 0}};
  for (const Fill& c : fills) {
    CError::free(g->setAttr(CString("fill-mode"), CString(c.word), true));
    EXPECT_EQ(g->fillMode, c.mode) << c.word;
  }
}

TEST(LevelMeterGraph, PointsByTimeAndGridEveryHalfSecond) {
  GraphFixture f;
  CLevelMeterGraph* g = f.graph({}, 1);
  // Levels -30 dB at 99 s and -15 dB at 100 s (the newest): the newest stands at the
  // right edge, the older one 100 px (1 s at 400 px / 4 s) to its left.
  g->onChannelLevelPair(0, 0, 99.0, f.linear(-30), f.linear(-30));
  g->onChannelLevelPair(0, 0, 100.0, f.linear(-15), f.linear(-15));
  GraphFixture::paintAfter(g, 0.01);
  ASSERT_TRUE(g->isUpdating);
  const CLevelMeterGraphHistory& h = *g->histories[0];
  EXPECT_EQ(h.width, 400);
  EXPECT_DOUBLE_EQ(h.pxPerSec, 100.0);
  ASSERT_EQ(h.lines[0].count(), 2);
  EXPECT_NEAR(h.lines[0][1].x, 400.0, 1e-9);
  EXPECT_NEAR(h.lines[0][0].x, 300.0, 1e-9);
  // y = (1 - t) h with t = (v + 60) / 60.
  EXPECT_NEAR(h.lines[0][0].y, (1.0 - 30.0 / 60.0) * 100.0, 1e-6);
  EXPECT_NEAR(h.lines[0][1].y, (1.0 - 45.0 / 60.0) * 100.0, 1e-6);
  ASSERT_EQ(h.itemCount, 1);  // no fill, one line

  // The grid: the newest point stands at a whole half second, so the lines fall on the
  // columns 0, 50, ..., 350 of the 400-pixel canvas, nowhere else (row 5 lies above
  // the curve).
  CColorRamp grid;
  grid.ensureShades();
  for (int i = 0; i < 256; ++i) grid.shades[i] = CPixel32{255, 0, 0, 255};
  CLinearBitmap canvas;
  ASSERT_EQ(canvas.resize(400, 100, true), nullptr);
  CRenderSector sector;
  sector.currentTarget = &canvas;
  sector.windowRect = CRect32{0, 0, 400, 100};
  sector.clipRect = CRect32{0, 0, 400, 100};
  g->gridColor = &grid;
  g->draw(sector);
  std::vector<int32_t> red;
  for (int32_t x = 0; x < 400; ++x)
    if (canvas.at(x, 5).red == 255 && canvas.at(x, 5).blue == 0) red.push_back(x);
  EXPECT_EQ(red, (std::vector<int32_t>{0, 50, 100, 150, 200, 250, 300, 350}));
  EXPECT_EQ(canvas.at(50, 99).red, 255);  // the full height
}

TEST(LevelMeterGraph, RecordsOnOneKeyAndInactiveListeners) {
  for (bool waveform : {false, true}) {
    GraphFixture f;
    CLevelMeterGraph* g = f.graph({{"is-waveform", waveform ? "true" : "false"}});
    // Two channels of listener 0 at one key: -12 dB and -24 dB.
    g->onChannelLevelPair(0, 0, 50.0, f.linear(-12), f.linear(-12));
    g->onChannelLevelPair(0, 1, 50.0, f.linear(-24), f.linear(-24));
    g->onChannelLevelPair(0, 0, 50.5, f.linear(-12), f.linear(-12));
    g->onChannelLevelPair(1, 0, 50.5, f.linear(-6), f.linear(-6));
    GraphFixture::paintAfter(g, 0.01);
    const CLevelMeterGraphHistory& h = *g->histories[0];
    ASSERT_GE(h.lines[0].count(), 2);
    const double t = waveform ? 48.0 / 60.0 : 36.0 / 60.0;  // higher in waveform mode, else lower
    const double y = waveform ? (0.5 * t + 0.5) * 100.0 : (1.0 - t) * 100.0;
    EXPECT_NEAR(h.lines[0][0].y, y, 1e-6) << waveform;
    if (waveform) {
      EXPECT_NEAR(h.lines[1][0].y, (0.5 - 0.5 * t) * 100.0, 1e-6);
    }
    EXPECT_EQ(h.itemCount, waveform ? 2 : 1);
    // Listener 1 goes inactive: its points go, listener 0 keeps its own; the graph idles.
    g->onChannelLevel(1, -1, 0.0);
    EXPECT_TRUE(g->histories[1]->points.isEmpty());
    EXPECT_EQ(g->histories[0]->points.count(), 2);
    EXPECT_FALSE(g->isUpdating);
  }
}

TEST(LevelMeterGraph, IdleAfterAQuarterSecondUnlessFrozen) {
  for (bool frozen : {false, true}) {
    GraphFixture f;
    CLevelMeterGraph* g = f.graph({}, 1);
    g->onChannelLevelPair(0, 0, 10.0, 0.5, 0.5);
    GraphFixture::paintAfter(g, 0.1);
    ASSERT_TRUE(g->isUpdating);
    const double shown = g->displayTime;
    g->listeners[0]->setFrozen(frozen);
    GraphFixture::paintAfter(g, 0.3);
    EXPECT_EQ(bool(g->isUpdating), frozen);
    if (frozen) {
      EXPECT_EQ(g->displayTime, shown);  // stays and stops scrolling
      EXPECT_EQ(g->histories[0]->lines[0].count(), 1);
    }
  }
}

TEST(LevelMeterGraph, HoverReadouts) {
  struct Case {
    bool waveform;
    double x, y;
    const char* time;
    const char* gain;
  } cases[] = {
      {false, 0, 50, "-4.0", "-30.0"},
      {false, 400, 0, "0.0", "0.0"},
      {false, 300, 100, "-1.0", "-60.0"},
      {true, 200, 0, "-2.0", "0.0"},
      {true, 200, 100, "-2.0", "0.0"},
      {true, 200, 50, "-2.0", "-60.0"},
  };
  for (const Case& c : cases) {
    GraphFixture f;
    CLevelMeterGraph* g = f.graph({{"is-waveform", c.waveform ? "true" : "false"}}, 1);
    CAttrMap data;
    data.findOrInsert("x")->value.setDouble(c.x);
    data.findOrInsert("y")->value.setDouble(c.y);
    ASSERT_EQ(g->onMouseMove(data), nullptr);
    EXPECT_EQ(str(f.timeBox->findObject(CString("ui.timebox.time"))->getAttrString("title")), c.time);
    EXPECT_EQ(str(f.gainBox->findObject(CString("ui.gainbox.gain"))->getAttrString("title")), c.gain);
    EXPECT_FALSE(f.timeBox->getAttrBool("is-hidden"));
    ASSERT_EQ(g->onMouseExit(), nullptr);
    EXPECT_TRUE(f.timeBox->getAttrBool("is-hidden"));
    EXPECT_TRUE(f.gainBox->getAttrBool("is-hidden"));
  }
}

TEST(LevelMeterGraph, PeriodThatIsNoPositiveNumberRecordsNothing) {
  for (const char* period : {"0", "-4", "nan"}) {
    GraphFixture f;
    CLevelMeterGraph* g = f.graph({{"graph-period", period}}, 1);
    g->onChannelLevelPair(0, 0, 10.0, 0.5, 0.5);
    EXPECT_TRUE(g->histories[0]->points.isEmpty()) << period;
    EXPECT_FALSE(g->isUpdating);
    GraphFixture::paintAfter(g, 0.01);
    EXPECT_EQ(g->histories[0]->itemCount, 0);
  }
}

}  // namespace level_meter_graph_test
}  // namespace zun
