// The meter scene on the real component, in a 280 x 150 window: a stereo level meter on the
// output meter's records with its gain ruler (labels in a ruler area) and the detector
// threshold of group 1 as its threshold, handed to the threshold knob; the level graph with
// its log grid and time ruler (labels in an area of their own); the undo history, the instance preset selector, the quick
// colour selector; and, outside the window, a parameter-group controller of the threshold.
// One test per behaviour: rendered drum-like audio lights the meter's lamps and fills the
// graph; the meter marks the detector threshold; a drag on the meter moves the host's
// threshold and undo through the history brings it back; next-preset changes the program;
// the colour selector follows the active scheme; a group copy lands in the host parameters.
// The window after all of that is painted at scales 1 and 2 and compared with the
// reference PNGs in data/ (meter-scene-scale1.png, -scale2.png) within 1 per channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CDynamicPalette.h"
#include "CGraphLogLines.h"
#include "CHistory.h"
#include "CImageSet.h"
#include "CInstancePresetSelector.h"
#include "CKnob.h"
#include "CLevelMeter.h"
#include "CLevelMeterGraph.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CParamGroupController.h"
#include "CQuickPresetSelector.h"
#include "CReadOut.h"
#include "CRuler.h"
#include "CRunLoop.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "ClockNsec.h"
#include "support/AUEditorLoopSupport.h"
#include "support/AUTransportSupport.h"
#include "Artwork.h"
#include "support/EditorLoop.h"
#include "palette/PaletteSupport.h"
#include "support/ViewPaintSupport.h"

namespace zun {
// Named for the file: the helpers of the sources built with it in one unit stay apart.
namespace meter_scene_test {

using namespace test;

constexpr const char* kThreshold = "plugin.modMain.modSurgewinder.detectthresh";
// The detector threshold of the first and of the second channel group (3 .. 24).
constexpr AudioUnitParameterID kThresholdHostId = 10;
constexpr AudioUnitParameterID kThreshold2HostId = 20;
constexpr double kThresholdMin = 3.0, kThresholdMax = 24.0;

std::string pathOf(CObject* o) {
  return test::str(o->getFullName());
}

struct Scene {
  EditorLoop loop;
  CWindowSharedData* data = nullptr;
  CVizExchange* exchange = nullptr;
  CObject* ui = nullptr;
  CView* main = nullptr;
  CRuler* gainRuler = nullptr;
  CRuler* timeRuler = nullptr;
  CLevelMeter* meter = nullptr;
  CLevelMeterListener* listener = nullptr;
  CLevelMeterGraph* graph = nullptr;
  CGraphLogLines* grid = nullptr;
  CKnob* knob = nullptr;
  CHistory* history = nullptr;
  CInstancePresetSelector* programs = nullptr;
  CReadOut* programName = nullptr;
  CQuickPresetSelector* colours = nullptr;
  CParamGroupController* groups = nullptr;

  bool build() {
    if (!loop.ready || loop.status != noErr) return false;
    ensurePaintTypes();
    data = loop.addEditorBase({"Panel", "Meter", "MeterPeak", "MeterPeakRed", "MeterThreshold", "MeterZone1",
                               "MeterZone2", "MeterZone3", "Graph", "Shadow", "Selection", "RulerLabelText",
                               "GraphLines", "Knob", "KnobIndicator", "Button", "Text"});
    if (!data) return false;
    ui = loop.root->findChild(CString("ui"));
    auto* palette = dynamic_cast<CDynamicPalette*>(ui->findChild(CString("palette")));
    if (!palette) return false;
    // Tones of their own, so that lamps, marks and lines are told apart by colour. A tone is
    // a default of the colour: taken again by init, then computed.
    const std::pair<const char*, const char*> tones[] = {
        {"Panel", "282828"},          {"Meter", "383838"},         {"MeterPeak", "e0e0e0"},
        {"MeterPeakRed", "ff8000"},   {"MeterThreshold", "2060ff"}, {"MeterZone1", "20c040"},
        {"MeterZone2", "e0d020"},     {"MeterZone3", "e02020"},    {"Graph", "40a0e0"},
        {"GraphLines", "a08060"},     {"RulerLabelText", "d0d0d0"}, {"Knob", "707070"},
        {"KnobIndicator", "ffffff"},  {"Button", "505868"},        {"Text", "e0e0e0"}};
    for (const auto& [name, tone] : tones) {
      CObject* c = palette->findChild(CString(name));
      if (!c) return false;
      CError::free(c->setAttr(CString("tone"), CString(tone), true));
      CError::free(c->init());
    }
    computeDefaultColors(palette);
    exchange = addMeterExchange(loop, ui);
    loop.add(ui, "ui:min-max", "range", {{"min", "-48"}, {"max", "0"}, {"scale-power", "1"}});
    loop.add(ui, "ui:value-list-manual", "timeline", {});
    loop.add(ui, "ui:param-bridge", "threshold-bridge", {{"interface-client", "ui.client"}, {"param", kThreshold}});
    loop.add(ui, "ui:param-bridge", "modename-bridge",
             {{"interface-client", "ui.client"}, {"param", "plugin.modMain.uicolor-params.mode-name"}});
    CObject* win = nullptr;
    CError::free(ui->addChild(&win, CString("ui:window-renderer"), CString("win"), false));
    main = dynamic_cast<CView*>(loop.add(ui, "ui:color-fill", "main",
                                         {{"is-root-view", "true"}, {"window", "ui.win"}, {"color", "Panel"},
                                          {"width", "280"}, {"height", "150"}}));
    if (!main) return false;
    // One label area per ruler: an area shows the labels of one ruler.
    loop.add(main, "ui:ruler-area", "labels", {{"placement", "window-overlay"}, {"text-color", "/RulerLabelText"}});
    loop.add(main, "ui:ruler-area", "time-labels", {{"placement", "window-overlay"}, {"text-color", "/RulerLabelText"}});

    // The meter column: the gain ruler left of the meter. The ruler comes first, as the
    // meter maps its levels through the ruler's scale.
    CObject* meterBox = loop.add(main, "ui:view", "meter-box",
                                 {{"placement", "left"}, {"width", "64"}, {"height", "128"}, {"outer-border", "t10 l4"}});
    if (!meterBox) return false;
    gainRuler = dynamic_cast<CRuler*>(loop.add(
        meterBox, "ui:ruler", "gain-ruler",
        {{"placement", "left"}, {"width", "24"}, {"height", "full-simple"}, {"ruled-view", "ui.main.meter-box.meter"},
         {"label-area-path", "ui.main.labels"}, {"min-max", "ui.range"}, {"hairline-lengths", "2 3 4 6"},
         {"is-show-hairlines", "true"}, {"is-show-labels", "true"}, {"color", "GraphLines"},
         {"font-name", "shared::font.base"}, {"ruler-size", "24"}, {"label-size", "14"}, {"label-shift", "6"},
         {"label-format", "%.0f"}, {"ruler-stepping", "3/6/12 6/12/24"}, {"is-hide-overlapping-labels", "true"}}));
    meter = dynamic_cast<CLevelMeter*>(loop.add(
        meterBox, "ui:level-meter", "meter",
        {{"placement", "full"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Meter"},
         {"min-max", "ui.range"}, {"ruler-scale", "ui.main.meter-box.gain-ruler"}, {"is-update-ruler-scale", "true"},
         {"is-vertical", "true"}, {"lamp-size", "4"}, {"is-peak-shown", "true"}, {"zone-red", "-3"},
         {"zone-yellow", "-12"}, {"combo-mode", "max"}, {"combo-mode-peak", "max"},
         {"threshold-bridge", "ui.threshold-bridge"}, {"is-threshold-inverse", "true"},
         {"target-knob", "ui.main.column.threshold"}},
        [&](CObject* m) {
          loop.add(m, "ui:level-meter-listener", "listener", {{"viz-name", kOutMeter}}, [&](CObject* l) {
            loop.add(l, "ui:value-list-manual", "group-per-channel-values", {});
          });
          loop.add(m, "ui:ui-param", "ui-param-threshold", {{"bridge", "ui.threshold-bridge"}});
        }));
    if (!gainRuler || !meter) return false;
    listener = dynamic_cast<CLevelMeterListener*>(meter->findChild(CString("listener")));
    // Both display channels belong to channel group 0.
    auto* channelGroups = listener ? dynamic_cast<CValueList*>(listener->findChild(CString("group-per-channel-values")))
                                   : nullptr;
    if (!channelGroups) return false;
    CStringList zeros;
    zeros.add(CString("0"));
    zeros.add(CString("0"));
    if (CError* e = channelGroups->setValues(zeros)) return takeMessage(e).empty();

    // The graph with its grid and its time ruler below.
    CObject* graphBox = loop.add(main, "ui:view", "graph-box",
                                 {{"placement", "left"}, {"width", "140"}, {"height", "128"}, {"outer-border", "t10 l14"}});
    if (!graphBox) return false;
    timeRuler = dynamic_cast<CRuler*>(loop.add(
        graphBox, "ui:ruler", "time-ruler",
        {{"placement", "bottom"}, {"height", "20"}, {"width", "full-simple"}, {"ruled-view", "ui.main.graph-box.graph"},
         {"label-area-path", "ui.main.time-labels"}, {"titles", "ui.timeline"}, {"is-labels-linear", "true"},
         {"min-max", "ui.range"}, {"hairline-lengths", "2 3 4 6"}, {"is-show-hairlines", "true"},
         {"is-show-labels", "true"}, {"color", "GraphLines"}, {"font-name", "shared::font.base"},
         {"ruler-size", "20"}, {"label-size", "24"}, {"label-shift", "6"}, {"is-hide-overlapping-labels", "true"}}));
    graph = dynamic_cast<CLevelMeterGraph*>(loop.add(
        graphBox, "ui:level-meter-graph", "graph",
        {{"placement", "full"}, {"width", "full-simple"}, {"height", "full-simple"},
         {"min-max", "ui.range"}, {"ruler-timeline-values", "ui.timeline"}, {"graph-period", "1.0"},
         {"graph-period-shift", "0"}, {"brush-size", "1.5"}, {"fill-mode", "bottom"}, {"combo-mode", "max"},
         {"combo-mode-peak", "max"}},
        [&](CObject* g) {
          loop.add(g, "ui:level-meter-listener", "listener", {{"viz-name", kOutMeter}});
          loop.add(g, "ui:graph-log-lines", "grid",
                   {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"},
                    {"min-max-gain", "ui.range"}, {"gain-step", "6"}, {"line-color", "/GraphLines"},
                    {"is-hide-borderlines", "true"}, {"z-index", "-1 ^"}});
        }));
    if (!timeRuler || !graph) return false;
    grid = dynamic_cast<CGraphLogLines*>(graph->findChild(CString("grid")));

    // The controls column: the threshold knob, the history's buttons, the program selector
    // with its name, the colour selector.
    CObject* column = loop.add(main, "ui:view", "column",
                               {{"placement", "left"}, {"width", "48"}, {"height", "128"}, {"outer-border", "t10 l4"}});
    if (!column) return false;
    CObject* holder = loop.add(column, "ui:view", "threshold", {{"placement", "top"}, {"width", "40"}, {"height", "40"}});
    const std::string self = pathOf(holder) + ".knob-base.ui-param";
    knob = dynamic_cast<CKnob*>(loop.add(
        holder, "ui:knob", "knob-base",
        {{"placement", "full"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Knob"},
         {"center-x", "0.5"}, {"center-y", "0.5"}, {"inner-radius", "0.2"}, {"outer-radius", "0.4"}, {"element", "0"}},
        [&](CObject* k) {
          loop.add(k, "ui:ui-param", "ui-param", {{"bridge", "ui.threshold-bridge"}, {"group-selector", "0"}});
          loop.add(k, "ui:ui-param-controller", "ui-param-controller",
                   {{"ui-param", self.c_str()}, {"interface-client", "ui.client"}, {"is-vertical", "true"}});
        }));
    history = dynamic_cast<CHistory*>(loop.add(
        column, "ui:history", "history",
        {{"placement", "top"}, {"width", "40"}, {"height", "14"}, {"interface-client", "ui.client"},
         {"is-log-enabled", "true"}},
        [&](CObject* h) {
          loop.add(h, "ui:value-list-manual", "history-list", {{"mode", "manual"}});
          for (const char* b : {"button-undo", "button-redo", "button-select"})
            loop.add(h, "ui:button-base", b, {{"placement", "left"}, {"width", "13"}, {"height", "14"}, {"color", "Button"}});
        }));
    CObject* nameBox = loop.add(column, "ui:view", "program-name", {{"placement", "top"}, {"width", "40"}, {"height", "14"}});
    programName = dynamic_cast<CReadOut*>(loop.add(nameBox, "ui:readout", "readout", {{"is-read-only", "true"}}));
    programs = dynamic_cast<CInstancePresetSelector*>(loop.add(
        column, "ui:instance-preset-selector", "programs",
        {{"placement", "top"}, {"width", "40"}, {"height", "14"}, {"interface-client", "ui.client"},
         {"param-registry", "plugin.param-registry"}, {"preset-name-readout", ".^.program-name.readout"}}));
    colours = dynamic_cast<CQuickPresetSelector*>(loop.add(
        column, "ui:quick-preset-selector", "colours",
        {{"placement", "top"}, {"width", "40"}, {"height", "14"}, {"color", "Button"}, {"interface-client", "ui.client"},
         {"param-registry", "plugin.param-registry-uicolor"}, {"store-name", "uicolor-presets"},
         {"is-global-data", "true"}},
        [&](CObject* q) { loop.add(q, "ui:ui-param", "ui-param-title", {{"bridge", "ui.modename-bridge"}}); }));
    if (!knob || !history || !programName || !programs || !colours) return false;

    // The group controller copies the threshold into the group its selector shows (2).
    loop.add(ui, "ui:param-group-selector", "groupsel", {{"interface-client", "ui.client"}, {"group-index", "1"}});
    groups = dynamic_cast<CParamGroupController*>(loop.add(
        ui, "ui:param-group-controller", "group-controller",
        {{"group-selector", "ui.groupsel"}, {"interface-client", "ui.client"}},
        [&](CObject* c) { loop.add(c, "core:object", "item", {{"bridge", "ui.threshold-bridge"}}); }));
    return groups != nullptr;
  }

  void render(int blocks) { renderBlocks(loop, exchange, blocks); }
};

std::vector<int> rgb(const CColorRamp* ramp, int shade) {
  const CPixel32 c = ramp->shades[shade];
  return {c.red, c.green, c.blue};
}

double lastKeyOf(CLevelMeterGraphHistory& h) {
  double k = 0;
  for (auto& e : h.points) k = e.key;
  return k;
}

// The meter's threshold (the detector threshold, shown inverted) of display channel c.
double thresholdOf(CLevelMeter* meter, int32_t c) {
  const CMap<int32_t, double>::CNode* n = meter->thresholds().find(c);
  return n ? n->value : NAN;
}

// The scene built and laid out at a scale, on a clock the test holds still; the knob's
// artwork outlives the views that point at it.
class MeterScene {
public:
  explicit MeterScene(double scale) : m_scale(scale) {
    clock_nsec_override_begin(5000000000ull);
    m_ready = zuntest::loadResource(m_knobArt, zuntest::imageSetResource("knob3")) && s.build();
    if (!m_ready) return;
    s.knob->imageSet = &m_knobArt;
    layoutWindow(s.main, scale);
  }
  ~MeterScene() { clock_nsec_override_end(); }
  bool ready() const { return m_ready; }

  // Silence, then the drums, long enough to fill the meter and the graph.
  void renderSilenceThenDrums() {
    s.render(20);
    useInput(s.loop, drums);
    s.render(200);
  }
  // The host's threshold parameter, as a detector threshold (3 .. 24).
  double threshold(AudioUnitParameterID id = kThresholdHostId) {
    return kThresholdMin + s.loop.hostParam(id) * (kThresholdMax - kThresholdMin);
  }
  int32_t undoEntries() {
    s.loop.client->requestUndoHistory();
    EXPECT_EQ(s.loop.cycle(), "");
    return s.loop.client->undoLabels().count();
  }
  // A drag of points upwards from the middle of the meter.
  void dragMeterUp(int points) {
    ASSERT_TRUE(s.meter->prepare());
    const CViewRect mr = s.meter->getArea()->totalRect;
    const double px = (mr.x + mr.width / 2) / m_scale, py = (mr.y + mr.height / 2) / m_scale;
    const double ex = mr.width / 2 / m_scale, ey = mr.height / 2 / m_scale;
    ASSERT_EQ(test::pointerEvent(s.data, s.meter, "mouse-press", px, py, ex, ey), "");
    for (int step = 1; step <= points; ++step)
      ASSERT_EQ(test::pointerEvent(s.data, s.meter, "mouse-move", px, py - step, ex, ey - step), "");
    ASSERT_EQ(test::pointerEvent(s.data, s.meter, "mouse-release", px, py - points, ex, ey - points), "");
    s.render(3);
  }
  void undo() {
    ASSERT_EQ(test::sendEvent(s.history, "undo-clicked"), "");
    s.render(3);
  }
  void nextPreset() {
    ASSERT_EQ(test::sendEvent(s.programs, "next-preset"), "");
    s.render(3);
  }
  // The scheme's name set to another text through the selector's own parameter.
  void renameScheme(const char* name) {
    auto* schemeName = dynamic_cast<CUIParam*>(s.colours->findObject(CString(".ui-param-title")));
    ASSERT_NE(schemeName, nullptr);
    schemeName->beginChange(false, -1, nullptr, false);
    schemeName->setValueText(0, CString(name), 0);
    schemeName->endChange(false);
    s.render(3);
  }
  void chooseScheme(int32_t index) {
    CAttrMap choice;
    choice.findOrInsert(CString("selected-index"))->value.setInt(index);
    ASSERT_EQ(takeMessage(s.colours->runEvent(CString("popup-result"), choice)), "");
    s.render(3);
  }
  // Group 2's threshold moved away, then group 1's copied into it by the group controller.
  void copyGroupOneIntoTwo() {
    ASSERT_EQ(AudioUnitSetParameter(s.loop.unit, kThreshold2HostId, kAudioUnitScope_Global, 0, 0.9f, 0), noErr);
    s.render(2);
    (void)undoEntries();
    ASSERT_EQ(test::sendEvent(s.groups, "copy-group-from", {{"text", "Main;1"}}), "");
    s.render(3);
  }

  Scene s;

private:
  double m_scale;
  bool m_ready = false;
  CImageSet m_knobArt;
};

TEST(AUEditorMeterScene, TheMeterAndTheGraphFollowTheRenderedAudio) {
  ASSERT_NE(registered(), nullptr);
  MeterScene m(1.0);
  ASSERT_TRUE(m.ready());
  Scene& s = m.s;
  // The meter knows no channel until the first record, but marks the threshold from the
  // start: a bar for each display channel with a threshold, each holding its mark alone
  // (no lamp, no peak).
  ASSERT_TRUE(s.meter->prepare());
  EXPECT_EQ(s.listener->channelCount(), 0);
  ASSERT_EQ(s.meter->drawItems.count(), 2);
  for (const CLevelMeterDrawItem* item : s.meter->drawItems) {
    EXPECT_EQ(item->image, nullptr);
    EXPECT_TRUE(item->hasRegion);
  }
  // Silence: linear channel values below -100 dB (1e-5).
  s.render(20);
  ASSERT_EQ(s.listener->channelCount(), 2);
  double peak = 0, level = 0;
  for (int32_t c = 0; c < 2; ++c) {
    ASSERT_TRUE(s.listener->getChannelValues(c, &peak, &level)) << c;
    EXPECT_LT(peak, 1e-5) << c;
  }
  const double silentGraphTime = s.graph->lastDataTime;
  useInput(s.loop, drums);
  s.render(200);
  ASSERT_EQ(s.listener->groupPerChannel.count(), 2);
  for (int32_t c = 0; c < 2; ++c) {
    ASSERT_TRUE(s.listener->getChannelValues(c, &peak, &level)) << c;
    EXPECT_GT(20.0 * std::log10(peak), -12.0) << c;
    EXPECT_LT(20.0 * std::log10(peak), 12.0) << c;
  }
  EXPECT_GT(s.graph->lastDataTime, silentGraphTime);
  EXPECT_TRUE(s.meter->prepare());
}

// The threshold: the detector threshold's default, 11, shown inverted on both channels.
TEST(AUEditorMeterScene, TheMeterMarksTheDetectorThresholdInverted) {
  ASSERT_NE(registered(), nullptr);
  MeterScene m(1.0);
  ASSERT_TRUE(m.ready());
  m.renderSilenceThenDrums();
  EXPECT_NEAR(m.threshold(), 11.0, 1e-4);
  ASSERT_EQ(m.s.meter->thresholds().count(), 2);
  EXPECT_NEAR(thresholdOf(m.s.meter, 0), -11.0, 1e-9);
  EXPECT_NEAR(thresholdOf(m.s.meter, 1), -11.0, 1e-9);
}

// A drag of 20 points up the meter goes to the threshold knob: the meter is inverted, so
// the parameter falls by 20 drag steps of 0.001 and the mark rises; it is one undo step,
// and undo through the history brings the host's threshold and the mark back.
TEST(AUEditorMeterScene, ADragOnTheMeterMovesTheThresholdAndUndoBringsItBack) {
  ASSERT_NE(registered(), nullptr);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    MeterScene m(scale);
    ASSERT_TRUE(m.ready());
    Scene& s = m.s;
    m.renderSilenceThenDrums();
    const float hostBefore = s.loop.hostParam(kThresholdHostId);
    const int32_t entries = m.undoEntries();
    ASSERT_NO_FATAL_FAILURE(m.dragMeterUp(20));
    EXPECT_NEAR(s.loop.hostParam(kThresholdHostId), hostBefore - 20 * 0.001, 1e-5);
    EXPECT_NEAR(thresholdOf(s.meter, 0), -m.threshold(), 0.051);
    EXPECT_GT(thresholdOf(s.meter, 0), -11.0);
    EXPECT_EQ(m.undoEntries(), entries + 1);
    EXPECT_FALSE(s.history->undoButton()->getAttrBool("is-disabled"));
    EXPECT_TRUE(s.history->redoButton()->getAttrBool("is-disabled"));

    ASSERT_NO_FATAL_FAILURE(m.undo());
    EXPECT_NEAR(s.loop.hostParam(kThresholdHostId), hostBefore, 1e-6);
    EXPECT_NEAR(thresholdOf(s.meter, 0), -11.0, 1e-9);
    EXPECT_FALSE(s.history->redoButton()->getAttrBool("is-disabled"));
  }
}

// Next-preset: the next program, and its name in the readout.
TEST(AUEditorMeterScene, NextPresetShowsTheNextProgramsName) {
  ASSERT_NE(registered(), nullptr);
  MeterScene m(1.0);
  ASSERT_TRUE(m.ready());
  Scene& s = m.s;
  m.renderSilenceThenDrums();
  const int32_t programCount = s.programs->programNames().count();
  ASSERT_GE(programCount, 2);
  const int32_t start = s.programs->currentIndex();
  ASSERT_NO_FATAL_FAILURE(m.nextPreset());
  EXPECT_EQ(s.programs->currentIndex(), (start + 1) % programCount);
  std::string shown = test::str(s.programs->programNames().at((start + 1) % programCount));
  if (shown.find(':') != std::string::npos) shown = shown.substr(shown.find(':') + 1);
  EXPECT_EQ(test::str(s.programName->getAttrString("title")), shown);
}

// The quick colour selector offers the stored schemes and activates the chosen one: its
// caption, the scheme's name on the audio side, follows an edit of the name and a choice.
TEST(AUEditorMeterScene, TheQuickColourSelectorShowsTheActiveScheme) {
  ASSERT_NE(registered(), nullptr);
  MeterScene m(1.0);
  ASSERT_TRUE(m.ready());
  Scene& s = m.s;
  m.renderSilenceThenDrums();
  CStringList schemes;
  s.colours->getItems(0, schemes);
  ASSERT_GE(schemes.count(), 1);
  ASSERT_NO_FATAL_FAILURE(m.renameScheme("Edited"));
  EXPECT_EQ(test::str(s.colours->getAttrString("title")), "Edited");
  ASSERT_NO_FATAL_FAILURE(m.chooseScheme(0));
  EXPECT_EQ(test::str(s.colours->getAttrString("title")), test::str(schemes.at(0)));
}

// The group controller copies group 1's threshold into group 2, as one undo step.
TEST(AUEditorMeterScene, TheGroupControllerCopiesAGroupAsOneUndoStep) {
  ASSERT_NE(registered(), nullptr);
  MeterScene m(1.0);
  ASSERT_TRUE(m.ready());
  Scene& s = m.s;
  m.renderSilenceThenDrums();
  ASSERT_EQ(AudioUnitSetParameter(s.loop.unit, kThreshold2HostId, kAudioUnitScope_Global, 0, 0.9f, 0), noErr);
  s.render(2);
  const int32_t beforeCopy = m.undoEntries();
  ASSERT_EQ(test::sendEvent(s.groups, "copy-group-from", {{"text", "Main;1"}}), "");
  s.render(3);
  EXPECT_NEAR(s.loop.hostParam(kThreshold2HostId), s.loop.hostParam(kThresholdHostId), 1e-6);
  ASSERT_EQ(m.undoEntries(), beforeCopy + 1);
  const std::string copyTitle = test::str(s.loop.client->undoLabels().at(beforeCopy));
  EXPECT_EQ(copyTitle.rfind("Group ", 0), 0u) << copyTitle;
}

// The window after a session of use (the drag and its undo, the next program, a colour
// scheme chosen, a group copied), painted at scales 1 and 2 and compared with the reference
// PNGs; its lamps, threshold mark, hairlines and time labels read from the pixels.
TEST(AUEditorMeterScene, ThePictureAfterUse) {
  ASSERT_NE(registered(), nullptr);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    MeterScene m(scale);
    ASSERT_TRUE(m.ready());
    Scene& s = m.s;
    (void)s.meter->prepare();
    m.renderSilenceThenDrums();
    (void)m.undoEntries();
    ASSERT_NO_FATAL_FAILURE(m.dragMeterUp(20));
    (void)m.undoEntries();
    ASSERT_NO_FATAL_FAILURE(m.undo());
    ASSERT_NO_FATAL_FAILURE(m.nextPreset());
    ASSERT_NO_FATAL_FAILURE(m.renameScheme("Edited"));
    ASSERT_NO_FATAL_FAILURE(m.chooseScheme(0));
    (void)m.undoEntries();
    ASSERT_NO_FATAL_FAILURE(m.copyGroupOneIntoTwo());
    (void)m.undoEntries();

    // The picture, once the graph is full again (a program change restarts its records).
    s.render(200);
    layoutWindow(s.main, scale);
    CRunLoop::current()->runPending();
    ASSERT_TRUE(s.meter->prepare());
    s.graph->sharedData->frameTime = s.graph->lastDataTime + 0.01;
    paintCells(s.main, 0, 0);
    NSView* view = copyCells(s.main, scale);
    const CPicture picture = pictureOf(view);
    ASSERT_EQ(picture.width, 280 * scale);
    ASSERT_EQ(picture.height, 150 * scale);
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
      ASSERT_FALSE(picture.rgb[i] == 255 && picture.rgb[i + 1] == 0 && picture.rgb[i + 2] == 255) << "unpainted";

    // Lamp rows: the meter is 128 units high with lamps of 4, so 32 lamps fill it, the
    // lowest at its bottom. The lamps up to -30 dB are lit green, the first zone's colour
    // (the lowest exactly, those above it blending towards the next zone): each one's
    // brightest row (grey 255) is the row after its top separator, which is darker; the
    // top lamp (0 dB) shows no zone colour at full shade.
    const CViewRect v = s.meter->getArea()->totalRect;
    const int32_t ls = int32_t(4 * scale);
    EXPECT_EQ(int32_t(v.height) / ls, 32);
    const std::vector<int> lit = rgb(s.meter->colorTable->getRamp(CLevelMeter::kZone1), 255);
    const int64_t barWidth = int64_t(v.width) / 2;
    auto brightness = [](const std::vector<int>& c) { return c[0] + c[1] + c[2]; };
    for (int32_t bar = 0; bar < 2; ++bar) {
      SCOPED_TRACE(bar);
      const int64_t x = int64_t(v.x) + bar * barWidth + barWidth / 2;
      const int64_t bottom = int64_t(v.y + v.height);
      for (int64_t lamp = 0; lamp < 12; ++lamp) {
        SCOPED_TRACE(lamp);
        const int64_t separator = bottom - (lamp + 1) * ls;
        const std::vector<int> row = rgbAt(picture, x, separator + 1);
        if (lamp == 0) {
          EXPECT_EQ(row, lit);
        }
        EXPECT_GT(row[1], row[0] + 100);
        EXPECT_GT(row[1], row[2] + 100);
        EXPECT_LT(brightness(rgbAt(picture, x, separator)), brightness(row) - 60);
      }
      for (int32_t slot : {CLevelMeter::kZone1, CLevelMeter::kZone2, CLevelMeter::kZone3})
        EXPECT_NE(rgbAt(picture, x, int64_t(v.y) + 1), rgb(s.meter->colorTable->getRamp(slot), 255)) << slot;
    }
    // The threshold mark, scale + 1 rows of the threshold colour centred on the threshold of
    // the preset after "Default" ("Drum Punch", 20 dB) of -48 .. 0 over the meter's pixel rows.
    const double markAt = v.y + 20.0 / 48.0 * (v.height - 1);
    const std::vector<int> markColour = rgb(s.meter->colorTable->getRamp(CLevelMeter::kThreshold), 255);
    EXPECT_EQ(rgbAt(picture, int64_t(v.x) + barWidth / 2, int64_t(std::floor(markAt))), markColour);

    // Hairlines of the gain ruler: one at every 12 dB of the range, on the row where the
    // meter puts that level, a run of the ruler's colour at least the shortest hairline long
    // (2 units) that ends left of the meter.
    const std::vector<int> hairColour = rgb(s.gainRuler->hairlineColor, 255);
    const CViewRect rr = s.gainRuler->getArea()->totalRect;
    for (double db : {-12.0, -24.0, -36.0}) {
      SCOPED_TRACE(db);
      const int64_t y = int64_t(std::lround(v.y + -db / 48.0 * (v.height - 1)));
      int64_t longest = 0, run = 0;
      for (int64_t x = int64_t(rr.x); x < int64_t(v.x); ++x) {
        run = rgbAt(picture, x, y) == hairColour ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      EXPECT_GE(longest, int64_t(std::lround(2 * scale)));
    }

    // The time ruler's labels: light grey text (the label colour, d0d0d0, smoothed at the
    // glyphs' edges) in the band below the graph, where nothing else is that light.
    const CViewRect tr = s.timeRuler->getArea()->totalRect;
    int64_t textPixels = 0;
    for (int64_t y = int64_t(tr.y); y < int64_t(tr.y + tr.height); ++y)
      for (int64_t x = int64_t(tr.x); x < int64_t(tr.x + tr.width); ++x) {
        const std::vector<int> c = rgbAt(picture, x, y);
        textPixels += std::min({c[0], c[1], c[2]}) >= 150;
      }
    EXPECT_GT(textPixels, int64_t(10 * scale * scale));

    paintCells(s.main, 3, 2);
    NSView* threaded = copyCells(s.main, scale);
    EXPECT_EQ(pictureOf(threaded).rgb, picture.rgb) << "cells painted on several threads";
    objc_release(threaded);
    const std::string stem = "meter-scene-scale" + std::to_string(int(scale));
    const std::filesystem::path reference = std::filesystem::path(ZUN_EDITOR_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(compareToReference(picture, view, reference.string(), 1, stem + "_err.png"), "");
    objc_release(view);
  }
}

}  // namespace meter_scene_test
}  // namespace zun
