// An editor and the real plug-in in one process, joined only through the AudioUnit calls
// (support/AUEditorLoopSupport.h): an editor tree built here talks to the component over
// the custom properties, and the product's own description opens on it.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AudioComponent.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CAudioParamChange.h"
#include "CAudioParamInfo.h"
#include "CAppData.h"
#include "CClassInfo.h"
#include "CApplication.h"
#include "CAudioWrapperAUView.h"
#include "CRunLoop.h"
#include "CError.h"
#include "CGlobalSettings.h"
#include "CDynamicColor.h"
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CImageSet.h"
#include "CKnob.h"
#include "CReadOut.h"
#include "CLevelMeter.h"
#include "CLevelMeterGraph.h"
#include "CLevelMeterListener.h"
#include "CRuler.h"
#include "CVizExchange.h"
#include "ClockNsec.h"
#include "CScrollerBar.h"
#include "CSimpleSlider.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CQuickPresetSelector.h"
#include "CMemoryReader.h"
#include "CStreamFields.h"
#include "CAudioPreset.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CUpdateTimer.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "CNotifyServer.h"
#include "CParamMessage.h"
#include "CResourceReader.h"
#include "CZunMemAllocator.h"
#include "support/AUEditorLoopSupport.h"
#include "support/AUTransportSupport.h"
#include "support/EditorLoop.h"
#include "Artwork.h"
#include "palette/PaletteSupport.h"
#include "support/ViewPaintSupport.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun {
// Named for the file: the helpers of the sources built with it in one unit stay apart.
namespace editor_loop_test {

using namespace test;

// Keeps the description it gets and the first value of every change of group 0.
class GainListener : public CParamInterfaceParamListener {
public:
  ~GainListener() override { poolDelete(info); }
  CError* onUpdateParamInfo(CInputStream& in) override {
    uint32_t present = 0;
    if (CError* e = CParamMessageReader::readU32(in, present)) return e;
    ++infos;
    poolDelete(info);
    info = nullptr;
    return present ? loadParamInfo(&info, in) : nullptr;
  }
  void onUpdateParam(const CAudioParamChange& change) override {
    if (change.count > 0 && change.values && (change.group == 0 || change.group == kParamAllGroups))
      values.push_back(change.values[0]);
  }

  CAudioParamInfo* info = nullptr;
  int infos = 0;
  std::vector<double> values;
};

TEST(AUEditorLoop, AnEditorRunsOverTheCustomPropertiesOfTheRealComponent) {
  ASSERT_NE(registered(), nullptr);
  EditorLoop loop;
  ASSERT_TRUE(loop.ready);
  ASSERT_EQ(loop.status, noErr);
  ASSERT_NE(loop.connector, nullptr);
  ASSERT_NE(loop.client, nullptr);
  EXPECT_EQ(loop.connector->clientId(), 0);

  // The sample rate set by the host's format reaches the editor on request.
  loop.client->requestSampleRate();
  EXPECT_EQ(loop.cycle(), "");
  EXPECT_EQ(loop.client->sampleRate(), kRate);

  // A listen brings the description and the current value (0 dB, linear 1).
  GainListener gain;
  const uint32_t listenId = loop.client->listenParam(CString(kGain), &gain);
  EXPECT_EQ(loop.cycle(), "");
  ASSERT_EQ(gain.infos, 1);
  ASSERT_NE(gain.info, nullptr);
  ASSERT_FALSE(gain.values.empty());
  EXPECT_NEAR(gain.values.back(), 1.0, 1e-9);
  const double lowest = gain.info->minimum(0);
  const double highest = gain.info->maximum(0);
  ASSERT_LT(lowest, highest);
  const float initialHost = loop.hostGain();
  EXPECT_GT(initialHost, 0.0f);
  EXPECT_LT(initialHost, 1.0f);

  // The editor moves the gain to either end of its range; the host sees the normalised ends.
  const std::pair<double, float> ends[] = {{highest, 1.0f}, {lowest, 0.0f}};
  for (const auto& [value, normalised] : ends) {
    double v = value;
    CAudioParamChange c;
    c.group = 0;
    c.count = 1;
    c.values = &v;
    loop.client->changeParam(listenId, c, CParamInterfaceClient::kNoUndoData);
    EXPECT_EQ(loop.cycle(), "");
    EXPECT_NEAR(loop.hostGain(), normalised, 1e-6) << value;
  }

  // The host moves it; the update reaches the editor's listener.
  const std::pair<float, double> hostMoves[] = {{1.0f, highest}, {0.0f, lowest}};
  for (const auto& [normalised, value] : hostMoves) {
    const size_t before = gain.values.size();
    ASSERT_EQ(
        AudioUnitSetParameter(loop.unit, kGainHostId, kAudioUnitScope_Global, 0, normalised, 0),
        noErr);
    EXPECT_EQ(loop.cycle(), "");
    EXPECT_EQ(loop.cycle(), "");
    ASSERT_GT(gain.values.size(), before) << normalised;
    EXPECT_NEAR(gain.values.back(), value, 1e-6 * (highest - lowest)) << normalised;
  }

  // Once the listen ends, host moves no longer arrive.
  loop.client->unlistenParam(listenId);
  EXPECT_EQ(loop.cycle(), "");
  const size_t after = gain.values.size();
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, kGainHostId, kAudioUnitScope_Global, 0, 0.5f, 0),
            noErr);
  EXPECT_EQ(loop.cycle(), "");
  EXPECT_EQ(gain.values.size(), after);

  // Leaving gives the client id back to the unit.
  loop.connector->releaseClientId();
  uint32_t pending = 0;
  UInt32 size = 4;
  EXPECT_EQ(AudioUnitGetProperty(loop.unit, 75000, kAudioUnitScope_Global, 0, &pending, &size),
            kAudioUnitErr_InvalidPropertyValue);
}

// A knob in the editor, bound to the output gain of group 0: a synthetic 100-point upward
// drag moves the host parameter by 100 drag steps (0.05 x 0.02^1 = 0.001 each) and adds one
// entry to the audio side's undo history, whose undo restores the value.
TEST(AUEditorLoop, AKnobDragIsOneUndoableHostParameterChange) {
  ASSERT_NE(registered(), nullptr);
  EditorLoop loop;
  ASSERT_TRUE(loop.ready);
  ASSERT_EQ(loop.status, noErr);
  ASSERT_NE(loop.client, nullptr);
  CWindowSharedData* data = loop.addEditorBase({});
  ASSERT_NE(data, nullptr);
  CObject* ui = loop.root->findChild(CString("ui"));
  CObject* main = loop.add(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "100"}, {"height", "100"}});
  CObject* holder = loop.add(main, "ui:view", "gain", {});
  ASSERT_NE(holder, nullptr);
  CObject* o = loop.add(holder, "ui:knob", "knob-base",
                        {{"element", "0"}, {"center-x", "0.5"}, {"center-y", "0.5"},
                         {"inner-radius", "0.2"}, {"outer-radius", "0.4"}},
                        [&](CObject* k) {
                          loop.add(k, "ui:ui-param", "ui-param", {{"bridge", "ui.bridge"}, {"group-selector", "0"}});
                          loop.add(k, "ui:ui-param-controller", "ui-param-controller",
                                   {{"ui-param", "ui.main.gain.knob-base.ui-param"},
                                    {"interface-client", "ui.client"},
                                    {"is-vertical", "true"}});
                        });
  auto* knob = dynamic_cast<CKnob*>(o);
  ASSERT_NE(knob, nullptr);
  const CViewRect r{0, 0, 100, 100};
  ASSERT_EQ(knob->handleViewAreaUpdate(r, r), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loop.cycle(), "");
  ASSERT_TRUE(knob->uiParam && knob->uiParam->isActive());
  const float before = loop.hostGain();
  loop.client->requestUndoHistory();
  EXPECT_EQ(loop.cycle(), "");
  const int32_t entries = loop.client->undoLabels().count();
  const uint32_t position = loop.client->undoPosition();

  auto event = [&](const char* name, double y) {
    return test::pointerEvent(data, knob, name, 50, y, 50, y);
  };
  EXPECT_EQ(event("mouse-press", 50), "");
  for (int step = 1; step <= 100; ++step) EXPECT_EQ(event("mouse-move", 50 - step), "");
  EXPECT_EQ(event("mouse-release", -50), "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loop.cycle(), "");
  EXPECT_NEAR(loop.hostGain(), before + 100 * 0.001, 1e-5);

  loop.client->requestUndoHistory();
  EXPECT_EQ(loop.cycle(), "");
  ASSERT_EQ(loop.client->undoLabels().count(), entries + 1);
  EXPECT_EQ(loop.client->undoPosition(), position + 1);
  loop.client->setUndoHistoryPos(position);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loop.cycle(), "");
  EXPECT_NEAR(loop.hostGain(), before, 1e-6);
}

// The controls' scene on the real component, in a 240 x 110 window: the layered knob
// ("knob3" artwork) on the output gain, the teeth knob ("knob4") on the sustain gain, a
// slider ("csurface") on the transient gain and a text list of twenty items with its
// scroller bar. The host sets the knobs' parameters and the editor shows their frames; a
// slider drag of 20 points moves its host parameter by 40 drag steps; a drag of the
// bar's thumb scrolls the list. Painted at scales 1 and 2 and compared with the reference
// PNGs in data/ (controls-scale1.png, -scale2.png) within 1 per channel.
TEST(AUEditorLoop, KnobsSliderAndScrollerOnTheRealComponent) {
  ASSERT_NE(registered(), nullptr);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "scale " << scale);
    // The views go before the art they point at.
    std::vector<std::unique_ptr<CImageSet>> sets;
    EditorLoop loop;
    ASSERT_TRUE(loop.ready);
    ASSERT_EQ(loop.status, noErr);
    test::ensurePaintTypes();
    CWindowSharedData* data = loop.addEditorBase({"Panel", "Knob", "KnobIndicator", "Pointer", "RulerLabelText",
                                                  "KnobHoverGlow", "CSSliderBar", "CSSliderBarPit", "Shadow",
                                                  "Text", "Scroll", "ScrollEdge"});
    ASSERT_NE(data, nullptr);
    CObject* ui = loop.root->findChild(CString("ui"));
    test::computeDefaultColors(dynamic_cast<CDynamicPalette*>(ui->findChild(CString("palette"))));
    loop.add(ui, "ui:param-bridge", "sustain-bridge", {{"interface-client", "ui.client"}, {"param", kSustain}});
    loop.add(ui, "ui:param-bridge", "wind-bridge", {{"interface-client", "ui.client"}, {"param", kWind}});
    auto* items = dynamic_cast<CValueList*>(loop.add(ui, "ui:value-list-manual", "items", {}));
    ASSERT_NE(items, nullptr);
    CStringList lines;
    for (int i = 1; i <= 20; ++i) lines.add(CString(("Item " + std::to_string(i)).c_str()));
    ASSERT_EQ(items->setValues(lines), nullptr);
    CObject* win = nullptr;
    CError::free(ui->addChild(&win, CString("ui:window-renderer"), CString("win"), false));
    auto* main = dynamic_cast<CView*>(loop.add(ui, "ui:color-fill", "main",
                                               {{"is-root-view", "true"}, {"window", "ui.win"}, {"color", "Panel"},
                                                {"width", "240"}, {"height", "110"}}));
    ASSERT_NE(main, nullptr);

    auto artwork = [&](const char* name) {
      sets.push_back(std::make_unique<CImageSet>());
      EXPECT_TRUE(zuntest::loadResource(*sets.back(), zuntest::imageSetResource(name))) << name;
      return sets.back().get();
    };
    auto knob = [&](const char* name, const char* bridge, const char* set) {
      const std::string self = std::string("ui.main.") + name + ".ui-param";
      auto* k = dynamic_cast<CKnob*>(
          loop.add(main, "ui:knob", name,
                   {{"placement", "left"}, {"width", "48"}, {"height", "48"}, {"color", "Knob"}, {"center-x", "0.5"},
                    {"center-y", "0.5"}, {"inner-radius", "0.2"}, {"outer-radius", "0.4"}, {"element", "0"}},
                   [&](CObject* o) {
                     loop.add(o, "ui:ui-param", "ui-param", {{"bridge", bridge}, {"group-selector", "0"}});
                     loop.add(o, "ui:ui-param-controller", "ui-param-controller",
                              {{"ui-param", self.c_str()}, {"interface-client", "ui.client"}, {"is-vertical", "true"}});
                   }));
      if (k) k->imageSet = artwork(set);
      return k;
    };
    CKnob* layered = knob("layered", "ui.bridge", "knob3");
    CKnob* teeth = knob("teeth", "ui.sustain-bridge", "knob4");
    ASSERT_TRUE(layered && teeth);

    CObject* column = loop.add(main, "ui:view", "column", {{"placement", "left"}, {"width", "144"}, {"height", "110"}});
    auto* slider = dynamic_cast<CSimpleSlider*>(
        loop.add(column, "ui:simple-slider", "slider", {{"placement", "top"}, {"width", "144"}, {"height", "32"}},
                 [&](CObject* s) {
                   loop.add(s, "ui:ui-param", "ui-param", {{"bridge", "ui.wind-bridge"}, {"group-selector", "0"}});
                   loop.add(s, "ui:ui-param-controller", "ui-param-controller",
                            {{"ui-param", "^ui-param"}, {"is-vertical", "false"}, {"interface-client", "ui.client"}});
                 }));
    ASSERT_NE(slider, nullptr);
    slider->imageSet = artwork("csurface");

    // The strip and the bar are made before the list initialises its children, as a
    // description makes them.
    CScrollerBar* bar = nullptr;
    test::CChildWay way = test::madeWay();
    way.ignoreRefusedAttrs = true;
    way.beforeChilds = [&](CObject* o) {
      CObject* strip = loop.add(o, "ui:view", "scroller-v",
                                {{"placement", "scroller-v"}, {"width", "8"}, {"height", "full-simple"},
                                 {"scrolled-view", "^"}});
      bar = dynamic_cast<CScrollerBar*>(
          loop.add(strip, "ui:scroller-bar", "bar",
                   {{"placement", "top"}, {"width", "full-simple"}, {"height", "full-simple"}, {"is-vertical", "true"},
                    {"image-set-range", "Vertical"}, {"color", "Scroll"}}));
    };
    std::string error;
    auto* list = dynamic_cast<CTextView*>(test::makeChild(
        column, "ui:textview", "list",
        {{"font-name", "shared::font.base"}, {"text-source", "ui.items"}, {"text-source-single-value", "-1"},
         {"is-read-only", "true"}, {"text-alignment", "left"}, {"text-color", "/Text"}, {"inner-border", "l3 r3"},
         {"is-scrollable", "true"}, {"scroller-width", "8"}, {"placement", "top"}, {"width", "120"},
         {"height", "60"}, {"alignment-v", "top"}},
        &error, way));
    ASSERT_EQ(error, "");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    bar->imageSet = artwork("scroller");
    for (CObject* v : {static_cast<CObject*>(layered), static_cast<CObject*>(teeth), static_cast<CObject*>(slider)})
      v->setPhase(4);

    // The host sets the knobs' parameters; the editor follows.
    ASSERT_EQ(AudioUnitSetParameter(loop.unit, kGainHostId, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    ASSERT_EQ(AudioUnitSetParameter(loop.unit, kSustainHostId, kAudioUnitScope_Global, 0, 0.75f, 0), noErr);
    ASSERT_EQ(AudioUnitSetParameter(loop.unit, kWindHostId, kAudioUnitScope_Global, 0, 0.5f, 0), noErr);
    test::layoutWindow(main, scale);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(loop.cycle(), "");
    CRunLoop::current()->runPending();
    ASSERT_TRUE(layered->uiParam && layered->uiParam->isActive());
    ASSERT_TRUE(teeth->uiParam && teeth->uiParam->isActive());
    EXPECT_EQ(layered->knobStyle, CKnob::kStyleLayered);
    EXPECT_EQ(teeth->knobStyle, CKnob::kStyleTeeth);
    EXPECT_NEAR(layered->value, 0.25, 1e-6);
    EXPECT_NEAR(teeth->value, 0.75, 1e-6);
    auto images = [](CKnob* k) {
      std::vector<int32_t> out;
      EXPECT_TRUE(k->prepare());
      for (const CKnob::CLayerEntry& l : k->drawList) out.push_back(l.image);
      return out;
    };
    // knob3 at 0.25: LED 15 + R(60 x 0.25) = 30, indicator 76 + R(120 x 0.25) = 106.
    const std::vector<int32_t> layeredImages = images(layered);
    ASSERT_EQ(layeredImages.size(), 6u);
    EXPECT_EQ(layeredImages[3], 30);
    EXPECT_EQ(layeredImages[5], 106);
    // knob4 at 0.75: pointer 9 + R(120 x 0.75) = 99, teeth 1 + (90 mod 8) = 3, light
    // 131 + R(60 x 0.75) = 176.
    EXPECT_EQ(images(teeth), (std::vector<int32_t>{0, 3, 99, 130, 176}));

    // The slider: a press on its thumb and 20 points to the right (pointer moves in window
    // points, as the drag engine reads them) move the transient gain by 40 steps.
    auto press = [&](CObject* target, const char* event, double px, double py, double x,
                     double y) { return test::pointerEvent(data, target, event, px, py, x, y); };
    const float windBefore = loop.hostParam(kWindHostId);
    EXPECT_NEAR(windBefore, 0.5f, 1e-6);
    ASSERT_TRUE(slider->prepare());
    const double grabX = slider->thumbX();
    ASSERT_EQ(press(slider, "mouse-press", 100, 20, grabX, slider->thumbY()), "");
    ASSERT_TRUE(slider->controller->isDragging());
    for (int step = 1; step <= 20; ++step)
      EXPECT_EQ(press(slider, "mouse-move", 100 + step, 20, 0, 0), "");
    EXPECT_EQ(press(slider, "mouse-release", 100 + 20, 20, 0, 0), "");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loop.cycle(), "");
    EXPECT_NEAR(loop.hostParam(kWindHostId), windBefore + 40 * 0.001, 1e-5);
    EXPECT_NEAR(slider->value, 0.54, 1e-5);
    // The gain knobs stayed where the host put them.
    EXPECT_NEAR(loop.hostGain(), 0.25f, 1e-6);
    EXPECT_NEAR(loop.hostParam(kSustainHostId), 0.75f, 1e-6);

    // The bar took the list's window (twenty lines do not fit in 60 units); a drag of its
    // thumb by 0.2 of the bar scrolls the list by 0.2 of its content.
    ASSERT_LT(bar->ratio(), 1.0);
    const double length = bar->length();
    EXPECT_EQ(length, 60.0 * scale);
    auto onBar = [&](const char* event, double along) {
      const CViewRect& t = bar->lastTotal;
      return press(bar, event, (t.x + t.width / 2) / scale, (t.y + along) / scale, t.width / 2,
                   along);
    };
    const double grab = (bar->thumbPos() + bar->thumbLen() / 2) * length;
    ASSERT_EQ(onBar("mouse-press", grab), "");
    ASSERT_EQ(bar->pressedPart(), CScrollerBar::kThumb);
    ASSERT_EQ(onBar("mouse-move", grab + 0.1 * length), "");
    ASSERT_EQ(onBar("mouse-move", grab + 0.2 * length), "");
    ASSERT_EQ(onBar("mouse-release", grab + 0.2 * length), "");
    EXPECT_NEAR(bar->offset(), 0.2, 1e-9);
    EXPECT_NEAR(list->getArea()->var(CViewArea::kOffsetY), 0.2, 1e-9);
    // The thumb is enlarged to its 40-unit least length, so it went at half the speed:
    // from the top to 0.1 of the bar.
    ASSERT_GT(bar->thumbLen(), bar->ratio());
    EXPECT_NEAR(bar->thumbLen() * length, 40.0 * scale, 1e-9);
    EXPECT_NEAR(bar->thumbPos(), 0.2 / 2, 1e-9);

    test::layoutWindow(main, scale);
    CRunLoop::current()->runPending();
    test::paintCells(main, 0, 0);
    NSView* view = test::copyCells(main, scale);
    const test::CPicture picture = test::pictureOf(view);
    ASSERT_EQ(picture.width, 240 * scale);
    ASSERT_EQ(picture.height, 110 * scale);
    // Some pixels (grey levels, all three channels equal): nothing left unpainted; the
    // slider's thumb stands out of the dark pit where its value puts it, and 20 points to
    // either side is pit; the bar's thumb is light across its middle and the track dark
    // above and below it.
    auto grey = [&](double x, double y) {
      const size_t i = (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
      return int(picture.rgb[i]);
    };
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
      ASSERT_FALSE(picture.rgb[i] == 255 && picture.rgb[i + 1] == 0 && picture.rgb[i + 2] == 255) << "unpainted";
    const CViewRect& st = slider->getArea()->totalRect;
    const double thumbX = st.x + slider->thumbX(), thumbY = st.y + slider->thumbY();
    const int pit = grey(thumbX - 20 * scale, thumbY);
    EXPECT_LE(pit, 16);
    EXPECT_NEAR(grey(thumbX + 20 * scale, thumbY), pit, 1);
    EXPECT_GE(grey(thumbX, thumbY), pit + 8);
    const CViewRect& bt = bar->lastTotal;
    const double barX = bt.x + bt.width / 2;
    EXPECT_GE(grey(barX, bt.y + (bar->thumbPos() + bar->thumbLen() / 2) * length), 150);
    for (double along : {0.02, 0.95}) EXPECT_LE(grey(barX, bt.y + along * length), 60) << along;
    test::paintCells(main, 3, 2);
    NSView* threaded = test::copyCells(main, scale);
    EXPECT_EQ(test::pictureOf(threaded).rgb, picture.rgb) << "cells painted on several threads";
    objc_release(threaded);
    const std::string stem = "controls-scale" + std::to_string(int(scale));
    const std::filesystem::path reference = std::filesystem::path(ZUN_EDITOR_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(picture, view, reference.string(), 1, stem + "_err.png"), "");
    objc_release(view);
  }
}
// The editor's clock is the test's, advanced by each render block.
TEST(AUEditorLoop, RenderedAudioLightsTheMeterAndFillsTheGraph) {
  ASSERT_NE(registered(), nullptr);
  clock_nsec_override_begin(5000000000ull);
  {
    EditorLoop loop;
    ASSERT_TRUE(loop.ready);
    ASSERT_EQ(loop.status, noErr);
    test::ensurePaintTypes();
    CWindowSharedData* data = loop.addEditorBase({"Panel", "Meter", "Shadow", "Selection"});
    ASSERT_NE(data, nullptr);
    CObject* ui = loop.root->findChild(CString("ui"));
    test::computeDefaultColors(dynamic_cast<CDynamicPalette*>(ui->findChild(CString("palette"))));
    CVizExchange* exchange = addMeterExchange(loop, ui);
    ASSERT_NE(exchange, nullptr);
    loop.add(ui, "ui:min-max", "range", {{"min", "-60"}, {"max", "0"}});
    loop.add(ui, "ui:value-list-manual", "timeline", {});
    auto* main = dynamic_cast<CView*>(loop.add(
        ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "200"}, {"height", "100"}}));
    ASSERT_NE(main, nullptr);
    auto* meter = dynamic_cast<CLevelMeter*>(loop.add(
        main, "ui:level-meter", "meter",
        {{"placement", "left"}, {"width", "40"}, {"height", "100"}, {"color", "Meter"}, {"min-max", "ui.range"},
         {"combo-mode", "max"}, {"combo-mode-peak", "max"}},
        [&](CObject* m) { loop.add(m, "ui:level-meter-listener", "listener", {{"viz-name", kOutMeter}}); }));
    ASSERT_NE(meter, nullptr);
    auto* graph = dynamic_cast<CLevelMeterGraph*>(loop.add(
        main, "ui:level-meter-graph", "graph",
        {{"placement", "left"}, {"width", "160"}, {"height", "100"}, {"min-max", "ui.range"},
         {"ruler-timeline-values", "ui.timeline"}, {"graph-period", "1.0"}, {"fill-mode", "bottom"},
         {"combo-mode", "max"}, {"combo-mode-peak", "max"}},
        [&](CObject* g) { loop.add(g, "ui:level-meter-listener", "listener", {{"viz-name", kOutMeter}}); }));
    ASSERT_NE(graph, nullptr);
    auto* listener = dynamic_cast<CLevelMeterListener*>(meter->findChild(CString("listener")));
    ASSERT_NE(listener, nullptr);

    // The channel values are linear: silence stays below -100 dB (1e-5).
    renderBlocks(loop, exchange, 20);
    double peak = 0, level = 0;
    for (int32_t c = 0; c < listener->channelCount(); ++c) {
      if (listener->getChannelValues(c, &peak, &level)) {
        EXPECT_LT(peak, 1e-5) << c;
      }
    }
    const double silentGraphTime = graph->lastDataTime;

    useInput(loop, drums);
    renderBlocks(loop, exchange, 200);
    ASSERT_EQ(listener->channelCount(), 2);
    for (int32_t c = 0; c < 2; ++c) {
      ASSERT_TRUE(listener->getChannelValues(c, &peak, &level)) << c;
      // The input peaks near -2 dB; the shaper may lift its attacks by a few dB.
      EXPECT_GT(20.0 * std::log10(peak), -12.0) << c;
      EXPECT_LT(20.0 * std::log10(peak), 12.0) << c;
      EXPECT_LT(level, peak + 1e-9) << c;
    }
    EXPECT_GT(graph->lastDataTime, silentGraphTime);
  }
  clock_nsec_override_end();
}


// Every reference the product's editor tree holds resolves, whatever the description's
// layout: a path names an object (a bridge attribute an "ui:param-bridge"), a colour a colour
// of the palette, a "-tag" a run-time template or a type, a "shared::" name an object of
// the shared description, and every UI parameter is bound to a bridge or a shared attribute.
TEST(AUEditorLoop, EveryReferenceOfTheEditorsTreeResolves) {
  EditorLoop loop;
  ASSERT_TRUE(loop.ready);
  ASSERT_EQ(loop.status, 0);
  test::ProductEditor editor(loop);
  ASSERT_TRUE(editor.opened) << editor.console.text;
  CObject* root = editor.root;

  std::set<std::string> colours;
  std::function<void(CObject*)> gather = [&](CObject* o) {
    if (str(o->getTypeTag()) == "ui:dynamic-color") colours.insert(str(o->getName()));
    for (CObject* child : o->getChildren()) gather(child);
  };
  CObject* palette = root->findObject(CString("ui.palette"));
  ASSERT_NE(palette, nullptr);
  gather(palette);

  const auto isPath = [](const std::string& v) {
    if (v.empty() || !(v[0] == '^' || v[0] == '.' || v.rfind("ui.", 0) == 0 || v.rfind("/ui.", 0) == 0))
      return false;
    for (char c : v)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '^' || c == '-' ||
            c == '/'))
        return false;
    return true;
  };
  const auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  const std::set<std::string> colourAttributes = {"color", "text-color", "line-color", "panel-color",
                                                  "panel-gradient-color"};
  int paths = 0, bridges = 0, colourNames = 0, templates = 0, sharedNames = 0, uiParams = 0;
  std::function<void(CObject*)> walk = [&](CObject* o) {
    const std::string where = str(o->getFullName());
    for (auto& a : o->attributes()) {
      const std::string name = str(a.key);
      if (name == "full-name") continue;
      // A readout's drag engine is pointed at the list of a multi-change display of the
      // readout's own; the shipped readouts have none (their engines never edit all
      // groups, so the list is never looked up).
      if (name == "active-audio-groups" && dynamic_cast<CReadOut*>(o->getParent())) continue;
      const std::string value = str(o->getAttrString(name.c_str()));
      SCOPED_TRACE(where + " " + name + "=\"" + value + "\"");
      if (isPath(value)) {
        ++paths;
        // A state's targets are named from its switch, a command's event target from the
        // view it belongs to.
        CObject* from = o;
        if (name == "state-target")
          while (from->getParent() && str(from->getTypeTag()) != "ui:state-switch") from = from->getParent();
        if (name == "run-event-target" && str(o->getTypeTag()) == "ui:view-command" && o->getParent())
          from = o->getParent();
        CObject* target = from->findObject(CString(value.c_str()));
        EXPECT_NE(target, nullptr);
        if (target && (name == "bridge" || endsWith(name, "-bridge"))) {
          ++bridges;
          EXPECT_EQ(str(target->getTypeTag()), "ui:param-bridge");
        }
      }
      if (colourAttributes.count(name) && !value.empty()) {
        ++colourNames;
        EXPECT_TRUE(colours.count(value[0] == '/' ? value.substr(1) : value));
      }
      if (endsWith(name, "-tag") && (value.rfind("ui:", 0) == 0 || value.rfind("core:", 0) == 0)) {
        ++templates;
        EXPECT_TRUE(o->hasRunTimeTemplate(CString(value.c_str())) ||
                    CTypeRegistry::find(CString(value.c_str())));
      }
      if (value.rfind("shared::", 0) == 0) {
        ++sharedNames;
        EXPECT_NE(o->findObject(CString(value.c_str())), nullptr);
      }
    }
    if (str(o->getTypeTag()) == "ui:ui-param") {
      ++uiParams;
      SCOPED_TRACE(where);
      const std::string bridge = str(o->getAttrString("bridge"));
      const std::string shared = str(o->getAttrString("shared-attribute"));
      EXPECT_TRUE(!bridge.empty() || !shared.empty());
    }
    for (CObject* child : o->getChildren()) walk(child);
  };
  walk(root);
  // The walk saw the kinds of reference the editor is built from.
  EXPECT_GT(paths, 100);
  EXPECT_GT(bridges, 80);
  EXPECT_GT(colourNames, 100);
  EXPECT_GT(templates, 50);
  EXPECT_GT(sharedNames, 100);
  EXPECT_GT(uiParams, 80);
  EXPECT_EQ(test::brokenDescriptionLine(editor.console.text), "") << editor.console.text;
}

// The product's editor against the real instance: the values the description is given (one
// row per value, or with no attribute the object's type), the run-time templates the
// controls make their parts from, every colour the controls name, and no log line of a
// broken description.
TEST(AUEditorLoop, TheEditorsDescriptionHoldsItsValues) {
  EditorLoop loop;
  ASSERT_TRUE(loop.ready);
  ASSERT_EQ(loop.status, 0);
  test::ProductEditor editor(loop);
  const test::CapturedLog& console = editor.console;
  ASSERT_TRUE(editor.opened) << console.text;
  CObject* root = editor.root;

  struct Row {
    const char* path;
    const char* attribute;  // "" : the value is the object's type
    const char* value;
  };
  const Row rows[] = {
      {"ui", "", "ui:ui-event-bridge"},
      {"ui.window-shared-data.window-opener", "update-interval", "0.2"},
      {"ui.window-shared-data.window-opener", "wait-timeout", "5"},
      {"ui.window-shared-data.window-closer", "", "ui:window-closer"},
      {"ui.palette", "", "ui:dynamic-palette"},
      {"ui.palette", "brightness", "0"},
      {"ui.palette", "contrast", "0.5"},
      {"ui.palette", "gradient-size", "1"},
      {"ui.palette", "opacity", "1.0"},
      {"ui.palette", "tone", "454545"},
      {"ui.palette.color-list", "", "ui:value-list-manual"},
      {"ui.uicolor-palette-bridge", "param", "plugin.modMain.uicolor-params.palette"},
      {"ui.uicolor-modename-bridge", "param", "plugin.modMain.uicolor-params.mode-name"},
      {"ui.palette.modifier", "hover-brightness", "6"},
      {"ui.palette.Button", "hover-brightness", "6"},
      {"ui.palette.heading-panels", "title", "Panels"},
      {"ui.palette.heading-spectrum", "title", "Spectrum colours"},
      {"ui.palette.Panel", "editable-brightness-min", "-50"},
      {"ui.palette.Text", "editable-brightness-min", "-25"},
      {"ui.palette.Text", "editable-brightness-max", "25"},
      {"ui.palette.SpotlightColor", "editable-brightness-max", "60"},
      {"ui.palette.FlatPanels", "editable-brightness-min", "-5"},
      {"ui.palette.FlatPanels", "editable-features", "be"},
      {"ui.palette.Panel.WindowPanel", "is-copy-parent-color", "true"},
      {"ui.uicolor-controller", "", "ui:param-group-controller"},
      {"ui.uicolor-controller", "title", "UI color"},
      {"ui.main-window.settings.looks-row.colors", "", "ui:quick-preset-selector"},
      {"ui.main-window.settings.looks-row.colors", "param-registry", "plugin.param-registry-uicolor"},
      {"ui.main-window.settings.looks-row.colors", "store-name", "uicolor-presets"},
      {"ui.main-window.settings.looks-row.colors", "store-name-user", "uicolor-presets-user"},
      {"ui.main-window.settings.looks-row.colors", "is-global-data", "true"},
      {"ui.main-window.settings.looks-row.colors", "forced-title-filter", "Off*"},
      {"ui.main-window.settings.looks-row.colors", "preset-file-ext", "ccf"},
      {"ui.main-window.settings.looks-row.colors", "preset-file-defpath", "/defpath-colors"},
      {"ui.style", "", "ui:style"},
      {"ui.client-connector", "", "audio:interface-client-connector-au"},
      {"ui.plugin-control", "param-registry", "plugin.param-registry"},
      {"ui.viz-exchange", "inactive-timeout", "1.0"},
      {"ui.groupsel", "group-index", "0"},
      {"ui.global-data.drag-precision", "drag-precision", "0.8"},
      {"ui.global-data.frames-per-second", "frames-per-second", "40"},
      {"ui.global-data.is-curve-drag-adds-points", "is-curve-drag-adds-points", "true"},
      {"ui.global-data.is-mouse-wheel-on-lists", "is-mouse-wheel-on-lists", "false"},
      {"ui.global-data.mouse-wheel-precision", "mouse-wheel-precision", "0.5"},
      {"ui.global-data.radial-knob-mode", "radial-knob-mode", "false"},
      {"ui.global-data.shift-key-precision", "shift-key-precision", "0.5"},
      {"ui.global-data.show-knob-labels", "show-knob-labels", "true"},
      {"ui.global-data.show-preset-selector", "show-preset-selector", "false"},
      {"ui.global-data.show-virtual-keyboard", "show-virtual-keyboard", "false"},
      {"ui.global-data.tablet-mode", "tablet-mode", "false"},
      {"ui.global-data.ui-shadows", "ui-shadows", "true"},
      {"ui.global-data.ui-spotlight", "ui-spotlight", "true"},
      {"ui.global-data.ui-textures", "ui-textures", "true"},
      {"ui.global-data.high-precision-timer", "high-precision-timer", "true"},
      {"ui.global-data.frames-per-second", "storage-type", "global"},
      {"ui.group-data.oversampling-level", "oversampling-level", "1"},
      {"ui.group-data.oversampling-level", "storage-type", "group"},
      {"ui.local-data.lp-oversampling-enable", "lp-oversampling-enable", "0"},
      {"ui.local-data.ui-scale", "scale", "1.0"},
      {"ui.local-data.ui-scale2", "scale2", "1.0"},
      {"ui.local-data.ui-scale-usesr", "scale-usesr", "true"},
      {"ui.local-data.ui-scale", "storage-type", "local"},
      {"ui.main-window", "width", "530"},
      {"ui.main-window", "height", "358"},
      {"ui.main-window", "is-root-view", "true"},
      {"ui.main-window.window", "", "ui:window-renderer"},
      {"ui.main-window.window", "is-main-window", "true"},
      {"ui.main-window.window.auto-click-timer", "order-asc", "0"},
      {"ui.main-window.window.render-timer", "order-asc", "1000"},
      {"ui.main-window.window.update-actual-pos-timer", "", "ui:interval-timer"},
      {"ui.main-window.window.cursor-timer", "interval", "0.3"},
      {"ui.main-window.header.ab", "", "ui:button-ab"},
      {"ui.main-window.header.windows.presets", "", "ui:button-base"},
      {"ui.main-window.header.windows.presets", "title", "Presets"},
      {"ui.main-window.header.windows.settings", "title", "Settings"},
      {"ui.main-window", "window-status-path", "window-status"},
      {"ui.main-window.window-status", "z-index", "topmost 45"},
      {"ui.main-window.window-status.frame", "", "ui:status-line-controller"},
      {"ui.main-window.window-status.frame", "placement", "bottom"},
      {"ui.main-window.window-status.frame.label", "", "ui:textview"},
      {"ui.main-window.settings.looks-row.hints.show-hints", "", "core:attr-doubler"},
      {"ui.main-window.settings.looks-row.hints.show-hints", "attr", "is-show-hints"},
      {"ui.global-settings", "", "ui:global-settings"},
      // The settings and the timers read the stored looks and habits.
      {"ui.global-settings", "drag-precision", "0.8"},
      {"ui.global-settings", "mouse-wheel-precision", "0.5"},
      {"ui.global-settings", "shift-key-precision", "0.5"},
      {"ui.global-settings", "show-knob-labels", "true"},
      {"ui.global-settings", "show-preset-selector", "false"},
      {"ui.style", "ui-shadows", "true"},
      {"ui.style", "ui-spotlight", "true"},
      {"ui.style", "ui-textures", "true"},
      {"ui.viz-exchange", "fps", "40"},
      {"ui.main-window.window", "fps", "40"},
      {"ui.main-window.settings.selector-oversampling", "value", "1"},
      {"ui.main-window.settings.selector-shared-attr", "value", "0"},
      {"ui.detectdelay-bridge", "param", "plugin.modMain.modSurgewinder.detectdelay"},
      {"ui.detectthresh-bridge", "param", "plugin.modMain.modSurgewinder.detectthresh"},
      {"ui.translen-bridge", "param", "plugin.modMain.modSurgewinder.translen"},
      {"ui.transdecay-bridge", "param", "plugin.modMain.modSurgewinder.transdecay"},
      {"ui.contour-bridge", "param", "plugin.modMain.modSurgewinder.contour"},
      {"ui.susgain-bridge", "param", "plugin.modMain.modSurgewinder.susgain"},
      {"ui.outgain-bridge", "param", "plugin.modMain.modOutGain.gain"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "", "ui:knob"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "center-x", "0.5"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "inner-radius", "0.20"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "outer-radius", "0.38"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "zone-start", "0.89"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "zone-end", "0.60"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.ui-param-controller", "", "ui:ui-param-controller"},
      {"ui.main-window.knob-panel.row2.surgewind.caption", "title", "Transient"},
      {"ui.main-window.ruler-labels", "", "ui:ruler-area"},
      {"ui.main-window.ruler-labels", "placement", "window-overlay"},
      {"ui.main-window.graph-panel.gain-ruler", "", "ui:ruler"},
      {"ui.main-window.graph-panel.graph", "", "ui:level-meter-graph"},
      {"ui.main-window.graph-panel.graph", "graph-period", "4.0"},
      {"ui.main-window.graph-panel.graph", "graph-period-shift", "0.06"},
      {"ui.main-window.graph-panel.graph", "brush-size", "1.5"},
      {"ui.main-window.graph-panel.graph", "fill-mode", "bottom"},
      {"ui.main-window.graph-panel.graph.grid", "", "ui:graph-log-lines"},
      {"ui.main-window.graph-panel.graph.grid", "gain-step", "3"},
      {"ui.main-window.graph-panel.graph.grid", "line-color", "/GraphLines"},
      {"ui.main-window.graph-panel.graph.grid", "is-hide-borderlines", "true"},
      {"ui.main-window.graph-panel.graph.grid", "z-index", "-1 ^"},
      {"ui.main-window.graph-panel.graph.listener", "viz-name", "plugin.modMain.modMeterOut"},
      {"ui.globmeter-rmstime-bridge", "param", "plugin.modMain.meter-rmstime"},
      {"ui.globmeter-releasetime-bridge", "param", "plugin.modMain.meter-releasetime"},
      {"ui.globmeter-peaktime-bridge", "param", "plugin.modMain.meter-peaktime"},
      {"ui.main-window.meter-panel.meters.out", "", "ui:level-meter"},
      {"ui.main-window.meter-panel.meters.out.listener", "viz-name", "plugin.modMain.modMeterOut"},
      {"ui.main-window.meter-panel.meters.out-ruler", "", "ui:ruler"},
      {"ui.main-window.meter-panel.meters.io", "", "ui:level-meter"},
      {"ui.main-window.meter-panel.meters.io.listener", "viz-name", "plugin.modMain.modMeterIODiff"},
      {"ui.main-window.meter-panel.meters.io-ruler", "", "ui:ruler"},
      {"ui.main-window.out-ruler-labels", "", "ui:ruler-area"},
      {"ui.main-window.out-ruler-labels", "placement", "window-overlay"},
      {"ui.main-window.out-ruler-labels", "width", "compact"},
      {"ui.main-window.out-ruler-labels", "height", "compact"},
      {"ui.main-window.out-ruler-labels", "is-click-through", "true"},
      {"ui.main-window.io-ruler-labels", "", "ui:ruler-area"},
      {"ui.main-window.io-ruler-labels", "placement", "window-overlay"},
      {"ui.main-window.io-ruler-labels", "width", "compact"},
      {"ui.main-window.io-ruler-labels", "height", "compact"},
      {"ui.main-window.io-ruler-labels", "is-click-through", "true"},
      {"ui.main-window.settings.algorithm", "", "ui:control-array"},
      {"ui.mainalgo-values", "mode", "audio-enum-value"},
      {"ui.main-window.settings.selector-oversampling", "", "ui:selector-shared-attr"},
      {"ui.main-window.settings.selector-oversampling", "value-incr", "-1"},
      {"ui.main-window.settings.selector-shared-attr", "value-incr", "0"},
      {"ui.main-window.settings.auto-row.auto", "is-checkbox", "true"},
      {"ui.main-window.settings.auto-row.auto", "title", "Auto"},
      {"ui.auto-bridge", "param", "plugin.modMain.modSurgewinder.auto"},
      {"ui.main-window.settings.group-row.group", "", "ui:selector-group-minimal2"},
      {"ui.main-window.settings.group-row.copy", "", "ui:button-ok"},
      {"ui.main-window.settings.group-row.copy", "title", "Copy"},
      {"ui.main-window.settings.group-row.copy", "ok-title", "OK"},
      {"ui.main-window.settings.group-row.copy", "ok-title-timeout", "0.8"},
      {"ui.main-window.settings.group-row.copy", "hint", "Copy all parameter values to the current group from another group."},
      {"ui.main-window.settings.group-row.copy.copy", "run-event", "copy-group-from"},
      {"ui.groupsel.active-groups-list", "mode", "audio-routing-labels"},
      {"ui.groupsel.active-groups-list", "routing-label-mode", "active-groups"},
      {"ui.groupsel-bridge", "param", "plugin.modMain.groupsel"},
      {"ui.grouping-bridge", "param", "plugin.modMain.io-params.grouping"},
      {"ui.group-names-bridge", "param", "plugin.modMain.io-params.group-names"},
      {"ui.in-channel-names-bridge", "param", "plugin.modMain.io-params.in-channel-names"},
      {"ui.in-routing-bridge", "param", "plugin.modMain.io-params.in-routing"},
      {"ui.ms-pairs-bridge", "param", "plugin.modMain.io-params.ms-pairs"},
      {"ui.param-group-controller", "", "ui:param-group-controller"},
      {"ui.uicolor-controller", "", "ui:param-group-controller"},
      {"ui.uicolor-controller", "title", "UI color"},
      {"ui.main-window.header.history", "", "ui:history"},
      {"ui.main-window.header.history", "is-log-enabled", "true"},
      {"ui.main-window.header.history.history-list", "", "ui:value-list-manual"},
      {"ui.main-window.header.history.button-undo", "title", "[IMG=is.button#GlyphUndo]"},
      {"ui.main-window.header.history.button-undo", "hint", "Undo change."},
      {"ui.main-window.header.history.button-redo", "title", "[IMG=is.button#GlyphRedo]"},
      {"ui.main-window.header.history.button-redo", "hint", "Redo change."},
      {"ui.main-window.header.history.button-select", "title", "[IMG=is.button#ArrowSm]"},
      {"ui.main-window.header.history.button-select", "hint", "Open the change log."},
      {"ui.main-window.header.presets", "", "ui:instance-preset-selector"},
      {"ui.main-window.header.presets", "hint", "This plug-in instance's preset selector."},
      {"ui.main-window.header.presets", "param-registry", "plugin.param-registry"},
      {"ui.main-window.header.presets.prev", "title", "[IMG=is.button#GlyphArrowLeft]"},
      {"ui.main-window.header.presets.prev", "hint", "Previous preset."},
      {"ui.main-window.header.presets.next", "title", "[IMG=is.button#GlyphArrowRight]"},
      {"ui.main-window.header.presets.next", "hint", "Next preset."},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "is-knob-labels", "true"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "knob-label-count", "7"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "", "ui:multichange-display"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "offset-y", "-50"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display.active-audio-groups", "mode", "audio-routing-labels"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display.active-audio-groups", "routing-label-mode", "active-groups-with-channels"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.path) + " " + r.attribute);
    CObject* o = root->findObject(CString(r.path));
    ASSERT_NE(o, nullptr);
    if (!*r.attribute) {
      EXPECT_EQ(test::str(o->getTypeTag()), r.value);
      continue;
    }
    CAttrMap::CNode* attribute = o->attributes().find(CString(r.attribute));
    ASSERT_NE(attribute, nullptr);
    // A switch is read as one (its text form of false is empty).
    const std::string value = r.value;
    if (value == "true" || value == "false")
      EXPECT_EQ(attribute->value.getBool(), value == "true");
    else
      EXPECT_EQ(test::str(o->getAttrString(r.attribute)), value);
  }

  // Every knob found its gesture controller.
  for (const char* knobPath :
       {"knob-panel.row1.detectdelay.knob-base", "knob-panel.row1.detectthresh.knob-base", "knob-panel.row1.translen.knob-base",
        "knob-panel.row1.transdecay.knob-base", "knob-panel.row2.surgewind.knob-base", "knob-panel.row2.contour.knob-base",
        "knob-panel.row2.susgain.knob-base", "knob-panel.row2.outgain.knob-base", "meter-panel.times.rmstime.knob-base",
        "meter-panel.times.releasetime.knob-base", "meter-panel.times.peaktime.knob-base"}) {
    SCOPED_TRACE(knobPath);
    auto* knob =
        dynamic_cast<CKnob*>(root->findObject(CString((std::string("ui.main-window.") + knobPath).c_str())));
    ASSERT_NE(knob, nullptr);
    EXPECT_NE(knob->controller, nullptr);
  }

  // Only the three meter-time knobs pace their writes ("update-fps" 15); every other
  // controller writes at once (a readout hands its controller the rate as a number, "0.0000").
  std::vector<std::string> paced;
  std::function<void(CObject*)> walk = [&](CObject* o) {
    const std::string fps = test::str(o->getAttrString("update-fps"));
    if (test::str(o->getTypeTag()) == "ui:ui-param-controller" && !fps.empty() && std::stod(fps) != 0.0)
      paced.push_back(test::str(o->getFullName()) + " " + fps);
    for (CObject* child : o->getChildren()) walk(child);
  };
  walk(root);
  EXPECT_EQ(paced, (std::vector<std::string>{
                       "ui.main-window.meter-panel.times.rmstime.knob-base.ui-param-controller 15",
                       "ui.main-window.meter-panel.times.releasetime.knob-base.ui-param-controller 15",
                       "ui.main-window.meter-panel.times.peaktime.knob-base.ui-param-controller 15"}));

  // The editor hears the audio side: the connector and the visualisation exchange tick in
  // the window's timer groups (a timer made before the window data would never tick),
  // both at the global 40 frames.
  for (const auto& [path, interval] :
       {std::pair{"ui.client-connector.timer", 25}, std::pair{"ui.viz-exchange.timer", 25}}) {
    auto* timer = dynamic_cast<CUpdateTimer*>(root->findObject(CString(path)));
    ASSERT_NE(timer, nullptr) << path;
    EXPECT_EQ(timer->interval, interval) << path;
  }
  // The group controller acts on the eleven processing parameters, in this order.
  std::vector<std::string> controlled;
  CObject* controller = root->findObject(CString("ui.param-group-controller"));
  ASSERT_NE(controller, nullptr);
  for (CObject* item : controller->getChildren()) controlled.push_back(test::str(item->getAttrString("bridge")));
  EXPECT_EQ(controlled, (std::vector<std::string>{"ui.mainalgo-bridge", "ui.procmode-bridge", "ui.detectthresh-bridge",
                                                  "ui.translen-bridge", "ui.transdecay-bridge", "ui.detectdelay-bridge",
                                                  "ui.contour-bridge", "ui.surgewind-bridge", "ui.susgain-bridge",
                                                  "ui.auto-bridge", "ui.outgain-bridge"}));
  // The selectors' buttons, one per title.
  const std::pair<const char*, std::vector<std::string>> selectorTitles[] = {
      {"selector-oversampling", {"1X", "2X", "4X", "8X"}}, {"selector-shared-attr", {"Min-Phase", "Lin-Phase"}}};
  for (const auto& [name, titles] : selectorTitles) {
    SCOPED_TRACE(name);
    auto* list = dynamic_cast<CValueList*>(
        root->findObject(CString((std::string("ui.main-window.settings.") + name + ".titles").c_str())));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown;
    for (int32_t i = 0; i < list->titles().count(); ++i) shown.push_back(test::str(list->titles().at(i)));
    EXPECT_EQ(shown, titles);
  }
  // The group selector's hint names the channels of the current group.
  const std::string hint =
      test::str(root->findObject(CString("ui.main-window.settings.group-row.group"))->getAttrString("hint"));
  EXPECT_EQ(hint.rfind("Channel group selector. Channels in the current group: ", 0), 0u) << hint;

  for (const char* name : {"ui:update-timer", "ui:update-timer-group", "core:timer", "ui:interval-timer",
                           "ui:ui-param", "ui:value-list-manual", "ui:dynlist-value-list",
                           "ui:view-command", "ui:run-event-params", "ui:param", "ui:button",
                           "ui:button-selector-condensed", "ui:param-list-cell", "ui:knob-labels",
                           "ui:knob-labels-label", "ui:multichange-display-item"})
    EXPECT_TRUE(root->hasRunTimeTemplate(CString(name))) << name;
  // The pop-up windows and the button looks they share.
  for (const char* name : {"ui:button", "ui:button-selector-condensed", "ui:window-app-popup-list",
                           "ui:win-preset-manager", "ui:win-preset-manager-routing", "ui:presets",
                           "ui:win-confirmation", "ui:win-message", "ui:win-error-message",
                           "ui:virtual-keyboard", "ui:virtual-keyboard-digital", "ui:uicolor-editor",
                           "ui:win-global-settings"})
    EXPECT_TRUE(root->hasRunTimeTemplate(CString(name))) << name;

  // The colours the controls and windows name.
  std::vector<std::string> colors = {
      "Panel", "PanelText", "Text", "Button", "ButtonAB", "Selection", "SelectionText",
      "HoveredParagraph", "Action", "Invisible", "ListItemMarker", "Shadow", "ShadowLight",
      "SpotlightColor", "KnobLabels", "KnobHoverGlow", "Knob", "KnobIndicator", "KnobPointer", "Transient", "TransientGraph", "TransientGraph2", "RulerLabelText", "CSSliderBar",
      "CSSliderBarPit", "Peak", "PeakRed", "Threshold", "Zone1", "Zone2", "Zone3", "GraphLines",
      "Graph", "Graph2", "Waveform", "Waveform2", "PanelGradient", "RealisticPanel",
      "RealisticPanelGradient", "FlatPanels", "LargerPanelBorder", "MeterInnerBorder",
      // The state colours and the parts' colours the views put together from a colour name.
      "Disabled", "DisabledText", "Button_Active", "Button_Error", "Button_Pushed", "ButtonAB_Active",
      "ButtonAB_Error", "ButtonSelector_Active", "CheckBox_Active", "GroupSelector_Active", "ListItem_Active",
      "EditBox_Active", "EditBox_Error", "KeyboardKey_Active", "ScrollerBar", "ScrollerBarEdge",
      "ScrollerBar_Hilite", "ScrollerBarEdge_Hilite", "ScrollerBarNeutral", "ScrollerBarNeutralEdge",
      "ScrollerBarNeutral_Hilite", "ScrollerBarNeutralEdge_Hilite", "Meter", "MeterIO", "MeterIOZone1",
      "MeterIOZone2", "KnobHairlines", "KnobHairlineZero"};
  for (int i = 1; i <= 8; ++i) colors.push_back("Custom" + std::to_string(i));
  for (int i = 1; i <= 16; ++i) colors.push_back("CustomSpec" + std::to_string(i));
  for (const std::string& c : colors) {
    CObject* o = root->findObject(CString(("ui.palette." + c).c_str()));
    EXPECT_TRUE(o && test::str(o->getTypeTag()) == "ui:dynamic-color") << c;
  }

  EXPECT_EQ(test::brokenDescriptionLine(console.text), "") << console.text;
}

// The in/out meter of the product's editor marks the detector threshold of the first
// channel group on both its bars, and a drag on the meter is a drag of the threshold
// knob: upwards it raises the host parameter, and the marks follow the new value. The
// threshold acts in the "Precise" algorithms (in "Legacy" its knob is disabled).
TEST(AUEditorLoop, TheInOutMeterMarksAndDragsTheDetectorThreshold) {
  EditorLoop loop;
  ASSERT_TRUE(loop.ready);
  ASSERT_EQ(loop.status, 0);
  constexpr AudioUnitParameterID kAlgorithmHostId = 2;
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmHostId, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
  test::ProductEditor editor(loop);
  ASSERT_TRUE(editor.opened) << editor.console.text;
  auto* connector = dynamic_cast<CAudioInterfaceClientConnectorAU*>(editor.root->findObject(CString("ui.client-connector")));
  ASSERT_NE(connector, nullptr);
  auto exchange = [&] { EXPECT_EQ(editor.settle(), ""); };
  exchange();
  auto* meter = dynamic_cast<CLevelMeter*>(editor.root->findObject(CString("ui.main-window.meter-panel.meters.io")));
  auto* knob = dynamic_cast<CKnob*>(
      editor.root->findObject(CString("ui.main-window.knob-panel.row1.detectthresh.knob-base")));
  auto* main = dynamic_cast<CView*>(editor.root->findObject(CString("ui.main-window")));
  auto* data = dynamic_cast<CWindowSharedData*>(editor.root->findObject(CString("ui.window-shared-data")));
  ASSERT_TRUE(meter && knob && main && data);
  EXPECT_EQ(meter->getTargetKnob(), knob);
  // The parameter runs from 3 to 24 dB and starts at 11.
  constexpr AudioUnitParameterID kThresholdHostId = 10;
  auto marks = [&] {
    std::vector<double> out;
    for (const auto& t : meter->thresholds()) out.push_back(t.value);
    return out;
  };
  EXPECT_EQ(marks(), (std::vector<double>{11.0, 11.0}));
  const float before = loop.hostParam(kThresholdHostId);
  EXPECT_NEAR(3.0 + 21.0 * before, 11.0, 1e-4);

  test::layoutWindow(main, 1.0);
  CRunLoop::current()->runPending();
  const CViewRect r = meter->getArea()->totalRect;
  const double x = r.width / 2, y = r.height / 2;
  for (const auto& [event, pointerY] :
       {std::pair{"mouse-press", 200.0}, std::pair{"mouse-move", 190.0}, std::pair{"mouse-release", 190.0}}) {
    EXPECT_EQ(test::pointerEvent(data, meter, event, r.x + x, pointerY, x, y), "") << event;
  }
  exchange();
  const float after = loop.hostParam(kThresholdHostId);
  EXPECT_GT(after, before + 0.01f);
  const double raised = 3.0 + 21.0 * after;
  for (double mark : marks()) EXPECT_NEAR(mark, raised, 0.05);
  for (const char* line : {"Target object not found", "NULL pointer usage detected!", "Range not found"})
    EXPECT_EQ(editor.console.text.find(line), std::string::npos) << line << " in\n" << editor.console.text;
}

// Keeps the latest text and raw bytes of group 0 of the parameter it listens to.
class ItemListener : public CParamInterfaceParamListener {
public:
  CError* onUpdateParamInfo(CInputStream&) override { return nullptr; }
  void onUpdateParam(const CAudioParamChange& change) override {
    if (change.count < 1 || !change.values || !change.data) return;
    if (change.group != 0 && change.group != kParamAllGroups) return;
    const uint32_t id = uint32_t(change.values[0]);
    text = test::str(change.data->getString(id));
    const CByteBuffer& bytes = change.data->getRaw(id);
    raw.assign(bytes.data(), bytes.data() + bytes.size());
  }
  std::string text;
  std::vector<uint8_t> raw;
};

// The palette parameter's data for the given colours' tones (brightness 0, contrast 0.5,
// opacity 1, no second or third tone), written here from the stored form's layout.
std::vector<uint8_t> paletteData(std::initializer_list<std::pair<const char*, uint32_t>> colours) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto f64 = [&](double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
  };
  u32(1);
  for (const auto& [name, tone] : colours) {
    u32(uint32_t(std::strlen(name)));
    out.insert(out.end(), name, name + std::strlen(name));
    f64(0.0);
    f64(0.5);
    f64(1.0);
    u32(tone);
    u32(0xffffffffu);
    u32(0xffffffffu);
  }
  u32(0);
  return out;
}

// The colour schemes end to end on the product's editor. Started with the embedded palette
// items, the palette takes every record from the cache and the stored parameter changes
// none of them, so no ramp is built. A scheme chosen in the status line's quick colour
// selector goes through the colour-scheme registry to the instance, whose parameters come
// back: the palette rebuilds, the main window's backdrop turns neutral grey, the selector
// shows the scheme's name; the first scheme brings the described colours back, and a step
// back from it wraps to the last.
TEST(AUEditorLoop, AColourSchemeFromTheQuickSelectorRecoloursTheEditor) {
  ASSERT_TRUE(ensureEditorEnvironment());
  CEmbeddedResources::index(g_zunEmbeddedResources);
  // Whatever an earlier editor of this process cached, this one starts from the embedded item.
  CByteBuffer cache;
  ASSERT_EQ(test::takeMessage(readTaggedFile(CString("AppDataLocal_ui-palette-cache"), kAppDataRaw, cache)), "");
  ASSERT_TRUE(CAppData::local()->write(CString(CDynamicPalette::kCacheItem), cache, nullptr, kAppDataRaw));
  ItemListener name, data;  // outlive the loop's client
  EditorLoop loop;
  ASSERT_TRUE(loop.ready);
  ASSERT_EQ(loop.status, 0);
  const uint32_t nameListen = loop.client->listenParam(CString("plugin.modMain.uicolor-params.mode-name"), &name);
  const uint32_t paletteListen = loop.client->listenParam(CString("plugin.modMain.uicolor-params.palette"), &data);
  test::ProductEditor editor(loop);
  ASSERT_TRUE(editor.opened) << editor.console.text;
  CObject* root = editor.root;
  NSView* view = editor.view;
  auto* palette = dynamic_cast<CDynamicPalette*>(root->findObject(CString("ui.palette")));
  auto* selector = dynamic_cast<CQuickPresetSelector*>(root->findObject(CString("ui.main-window.settings.looks-row.colors")));
  auto* connector = dynamic_cast<CAudioInterfaceClientConnectorAU*>(root->findObject(CString("ui.client-connector")));
  ASSERT_TRUE(palette && selector && connector);
  // Render blocks with both clients' polls: requests go over, answers come back.
  auto exchange = [&] {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(loop.cycle(), "");
      EXPECT_EQ(test::takeMessage(connector->onTimer()), "");
      CRunLoop::current()->runPending();
    }
  };
  exchange();

  // 155 computed colours and 28 second names; the parameter lists the 152 editable ones
  // and the second names of editable colours.
  EXPECT_EQ(palette->colorData().count(), 155);
  EXPECT_EQ(palette->colors().count(), 183);
  EXPECT_FALSE(data.raw.empty());
  CByteBuffer stored;
  stored.resize(uint32_t(data.raw.size()));
  std::memcpy(stored.data(), data.raw.data(), data.raw.size());
  // The stored parameter reached the palette (every colour was recomputed against it)
  // and matched the cache: not one ramp was built, nothing to write back.
  for (const auto& entry : palette->colors()) {
    SCOPED_TRACE(test::str(entry.key));
    EXPECT_TRUE(entry.value->isReady);
  }
  for (const auto& entry : palette->colorData()) {
    SCOPED_TRACE(test::str(entry.key));
    for (int32_t i = 0; i < entry.value->ramps.count(); ++i) EXPECT_EQ(entry.value->ramps[i]->version, 0);
    if (entry.value->hoverRamp) {
      EXPECT_EQ(entry.value->hoverRamp->version, 0);
    }
  }
  EXPECT_FALSE(palette->changed());
  uint32_t listed = 0;
  {
    CMemoryReader reader(stored.data(), int32_t(stored.size()));
    uint32_t version = 0;
    ASSERT_EQ(test::takeMessage(CStreamFields::readU32(reader, version)), "");
    EXPECT_EQ(version, CDynamicPalette::kParamVersion);
    for (CString colour;;) {
      ASSERT_EQ(test::takeMessage(reader.readString(colour)), "");
      if (colour.isEmpty()) break;
      uint8_t values[36];
      ASSERT_EQ(test::takeMessage(reader.read(values, 36)), "");
      ++listed;
    }
  }
  EXPECT_EQ(listed, 180u);

  // The colour editor's list: the 11 headings (disabled) and the 152 editable colours, in
  // the description's order.
  auto* colourList = dynamic_cast<CValueList*>(root->findObject(CString("ui.palette.color-list")));
  ASSERT_NE(colourList, nullptr);
  ASSERT_EQ(colourList->items().count(), 163);
  EXPECT_EQ(test::str(colourList->items().at(0)),
            test::str(CValueList::setTitleAvailable(
                CString("[IMG=is.button#Color:Invisible] [B]Panels[/B][IMG=is.button#IconCMD:Invisible]"), false)));
  EXPECT_EQ(test::str(colourList->items().at(1)), "[IMG=is.button#Color:Panel] Panel;Panel");
  EXPECT_EQ(test::str(colourList->items().at(2)), "[IMG=is.button#Color:PanelGradient] Panel gradient;PanelGradient");

  // The shared list of schemes, the present one's name on the selector.
  CStringList items;
  selector->getItems(0, items);
  std::vector<std::string> titles;
  for (int32_t i = 0; i < items.count(); ++i) titles.push_back(test::str(items.at(i)));
  EXPECT_EQ(titles, (std::vector<std::string>{"Gray", "Graphite", "Night"}));
  EXPECT_EQ(test::str(selector->getAttrString("title")), "Gray");
  EXPECT_EQ(name.text, "Gray");

  // The main window at scale 1; a backdrop pixel left of the settings column.
  auto backdrop = [&] {
    view->setBackingScale(1.0);
    view->setNeedsDisplay(YES);
    view->displayIfNeeded();
    const test::CPicture picture = test::pictureOf(view);
    EXPECT_EQ(picture.width, 530);
    const size_t i = (size_t(179) * size_t(picture.width) + 1) * 3;
    return std::vector<int>{picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]};
  };
  auto shade = [&](const char* colour) {
    const CPixel32 p = palette->getColor(CString(colour), 0.0)->shades[255];
    return std::vector<int>{p.red, p.green, p.blue};
  };
  auto near = [](const std::vector<int>& a, uint32_t tone) {
    const int want[3] = {int(tone >> 16), int((tone >> 8) & 0xff), int(tone & 0xff)};
    for (int c = 0; c < 3; ++c)
      if (std::abs(a[size_t(c)] - want[c]) > 1) return false;
    return true;
  };
  const std::vector<int> described = backdrop();
  EXPECT_LT(described[0], described[2]) << "the described panel is bluish";
  EXPECT_TRUE(near(shade("Panel"), 0x3a3d42));

  // As the pop-up list answers a choice of its second entry.
  auto choose = [&](int index) {
    CAttrMap choice;
    choice.findOrInsert(CString("selected-list"))->value.setFromString(CString("preset-list"));
    choice.findOrInsert(CString("selected-index"))->value.setInt(index);
    EXPECT_EQ(test::takeMessage(selector->runEvent(CString("popup-result"), choice)), "");
    exchange();
  };
  choose(1);
  EXPECT_EQ(name.text, "Graphite");
  EXPECT_EQ(data.raw, paletteData({{"Panel", 0x404040},
                                   {"PanelDark", 0x333333},
                                   {"Button", 0x505050},
                                   {"ButtonAB", 0xa0a0a0},
                                   {"Knob", 0x5c5c5c},
                                   {"KnobIndicator", 0xc0c0c0},
                                   {"Action", 0xb0b0b0},
                                   {"Graph", 0xc0c0c0},
                                   {"TransientGraph", 0x707070}}));
  EXPECT_EQ(test::str(selector->getAttrString("title")), "Graphite");
  // Contrast 0.5 and brightness 0: the lightest shade is the tone itself (within 1).
  EXPECT_TRUE(near(shade("Panel"), 0x404040));
  EXPECT_TRUE(near(shade("KnobIndicator"), 0xc0c0c0));
  EXPECT_TRUE(near(shade("Text"), 0xe4e7eb)) << "a colour the scheme leaves out keeps its default";
  const std::vector<int> grey = backdrop();
  EXPECT_NE(grey, described);
  EXPECT_LE(std::abs(grey[0] - grey[2]), 1) << "the panel is neutral grey";

  // The first scheme lists no colour: every one is as described again.
  choose(0);
  EXPECT_EQ(name.text, "Gray");
  EXPECT_EQ(data.raw, paletteData({}));
  EXPECT_EQ(test::str(selector->getAttrString("title")), "Gray");
  EXPECT_TRUE(near(shade("Panel"), 0x3a3d42));
  EXPECT_EQ(backdrop(), described);

  // A step back from the first scheme wraps to the last one, as an extra mouse button does.
  EXPECT_EQ(test::takeMessage(selector->selectNextItem(-1, true)), "");
  exchange();
  EXPECT_EQ(name.text, "Night");
  EXPECT_TRUE(near(shade("Panel"), 0x2c3440));
  choose(0);
  EXPECT_EQ(name.text, "Gray");

  EXPECT_EQ(test::brokenDescriptionLine(editor.console.text), "") << editor.console.text;
  loop.client->unlistenParam(nameListen);
  loop.client->unlistenParam(paletteListen);
}

}  // namespace editor_loop_test
}  // namespace zun
