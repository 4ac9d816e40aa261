// An editor and the real plug-in in one process, joined only through the AudioUnit calls
// (support/AUEditorLoopSupport.h): an editor tree built here talks to the component over
// the custom properties, and the product's own description opens on it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AudioComponent.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CAudioParamChange.h"
#include "CAudioParamInfo.h"
#include "CAppData.h"
#include "CApplication.h"
#include "CAudioWrapperAUView.h"
#include "CRunLoop.h"
#include "CError.h"
#include "CGlobalSettings.h"
#include "CDynamicPalette.h"
#include "CImageSet.h"
#include "CKnob.h"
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
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "CNotifyServer.h"
#include "CParamMessage.h"
#include "CResourceReader.h"
#include "CZunMemAllocator.h"
#include "support/AUEditorLoopSupport.h"
#include "support/AUTransportSupport.h"
#include "support/Artwork.h"
#include "support/ViewPaintSupport.h"

namespace zun {
namespace {

using test::EditorLoop;
constexpr double kRate = test::kLoopRate;
constexpr UInt32 kSlice = test::kLoopSlice;
constexpr const char* kGain = test::kOutputGain;
constexpr AudioUnitParameterID kGainHostId = test::kOutputGainHostId;
// The transient gain and the sustain gain of the first channel group, and theirs.
constexpr const char* kWind = "plugin.modMain.modSurgewinder.surgewind";
constexpr AudioUnitParameterID kWindHostId = 5;
constexpr const char* kSustain = "plugin.modMain.modSurgewinder.susgain";
constexpr AudioUnitParameterID kSustainHostId = 6;
// The output meter's records, by the full name of its process.
constexpr const char* kOutMeter = "plugin.modMain.modMeterOut";

AudioComponent registered() {
  return test::registeredComponent();
}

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
  CObject* o = nullptr;
  CError* e = holder->addChild(&o, CString("ui:knob"), CString("knob-base"), false);
  for (const auto& [k, v] : {std::pair{"element", "0"}, {"center-x", "0.5"}, {"center-y", "0.5"},
                             {"inner-radius", "0.2"}, {"outer-radius", "0.4"}})
    if (!e) e = o->setAttr(CString(k), CString(v), false);
  if (!e) e = o->init();
  if (!e) e = o->initAttrs();
  loop.add(o, "ui:ui-param", "ui-param", {{"bridge", "ui.bridge"}, {"group-selector", "0"}});
  loop.add(o, "ui:ui-param-controller", "ui-param-controller",
           {{"ui-param", "ui.main.gain.knob-base.ui-param"}, {"interface-client", "ui.client"}, {"is-vertical", "true"}});
  if (!e) e = o->initChilds();
  ASSERT_EQ(e, nullptr) << test::str(*e->lines()[0]);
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
    data->hid.eventX = data->hid.pointerX = 50;
    data->hid.eventY = data->hid.pointerY = y;
    CAttrMap m;
    m.findOrInsert(CString("x"))->value.setDouble(50);
    m.findOrInsert(CString("y"))->value.setDouble(y);
    m.findOrInsert(CString("button"))->value.setInt(76);
    m.findOrInsert(CString("is-button-l"))->value.setInt(1);
    CError* err = knob->runEvent(CString(name), m);
    std::string text = err ? test::str(*err->lines()[0]) : std::string();
    CError::free(err);
    return text;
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
//
// ZUN_WRITE_CONTROLS_REFERENCES=<folder> writes the pictures there instead of comparing.
TEST(AUEditorLoop, KnobsSliderAndScrollerOnTheRealComponent) {
  const char* writeTo = std::getenv("ZUN_WRITE_CONTROLS_REFERENCES");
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
    CObject* o = nullptr;
    CError::free(column->addChild(&o, CString("ui:textview"), CString("list"), false));
    auto* list = dynamic_cast<CTextView*>(o);
    ASSERT_NE(list, nullptr);
    for (const auto& [k, v] : {std::pair{"font-name", "shared::font.base"}, {"text-source", "ui.items"},
                               {"text-source-single-value", "-1"}, {"is-read-only", "true"},
                               {"text-alignment", "left"}, {"text-color", "/Text"}, {"inner-border", "l3 r3"},
                               {"is-scrollable", "true"}, {"scroller-width", "8"}, {"placement", "top"},
                               {"width", "120"}, {"height", "60"}, {"alignment-v", "top"}})
      CError::free(o->setAttr(CString(k), CString(v), false));
    ASSERT_EQ(test::takeMessage(o->init()), "");
    ASSERT_EQ(test::takeMessage(o->initAttrs()), "");
    CObject* strip = loop.add(o, "ui:view", "scroller-v",
                              {{"placement", "scroller-v"}, {"width", "8"}, {"height", "full-simple"},
                               {"scrolled-view", "^"}});
    auto* bar = dynamic_cast<CScrollerBar*>(
        loop.add(strip, "ui:scroller-bar", "bar",
                 {{"placement", "top"}, {"width", "full-simple"}, {"height", "full-simple"}, {"is-vertical", "true"},
                  {"image-set-range", "Vertical"}, {"color", "Scroll"}}));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(test::takeMessage(o->initChilds()), "");
    o->setPhase(4);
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
    auto run = [&](CObject* target, const char* event, double x, double y) {
      CAttrMap m;
      m.findOrInsert(CString("x"))->value.setDouble(x);
      m.findOrInsert(CString("y"))->value.setDouble(y);
      m.findOrInsert(CString("button"))->value.setInt(76);
      m.findOrInsert(CString("is-button-l"))->value.setInt(1);
      std::string text = test::takeMessage(target->runEvent(CString(event), m));
      CRunLoop::current()->runPending();
      return text;
    };
    auto pointTo = [&](double x, double y) {
      data->hid.eventX = data->hid.pointerX = x;
      data->hid.eventY = data->hid.pointerY = y;
    };
    const float windBefore = loop.hostParam(kWindHostId);
    EXPECT_NEAR(windBefore, 0.5f, 1e-6);
    ASSERT_TRUE(slider->prepare());
    const double grabX = slider->thumbX();
    pointTo(100, 20);
    ASSERT_EQ(run(slider, "mouse-press", grabX, slider->thumbY()), "");
    ASSERT_TRUE(slider->controller->isDragging());
    for (int step = 1; step <= 20; ++step) {
      pointTo(100 + step, 20);
      EXPECT_EQ(run(slider, "mouse-move", 0, 0), "");
    }
    EXPECT_EQ(run(slider, "mouse-release", 0, 0), "");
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
      pointTo((t.x + t.width / 2) / scale, (t.y + along) / scale);
      return run(bar, event, t.width / 2, along);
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
    if (writeTo) {
      EXPECT_TRUE(view->writePNG((std::filesystem::path(writeTo) / (stem + ".png")).c_str()));
    } else {
      const std::filesystem::path reference = std::filesystem::path(ZUN_AU_TEST_DATA) / (stem + ".png");
      EXPECT_EQ(test::compareToReference(picture, view, reference.string(), 1, stem + "_err.png"), "");
    }
    objc_release(view);
  }
}

// A drum-like input: a decaying 110 Hz thump every 0.25 s, both channels alike.
OSStatus drums(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32, UInt32 frames,
               AudioBufferList* io) {
  for (UInt32 i = 0; i < frames; ++i) {
    const double t = std::fmod((ts->mSampleTime + i) / kRate, 0.25);
    const float v = float(0.8 * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 110.0 * t));
    for (UInt32 b = 0; b < io->mNumberBuffers; ++b) static_cast<float*>(io->mBuffers[b].mData)[i] = v;
  }
  return noErr;
}

// Renders offline from here on, so a graph that takes a meter in is built in the render call
// rather than on the shared builder thread whenever that gets to it, and adds the editor's
// visualisation exchange (ticked by hand).
CVizExchange* addMeterExchange(EditorLoop& loop, CObject* ui) {
  const UInt32 offline = 1;
  EXPECT_EQ(AudioUnitSetProperty(loop.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
                                 sizeof offline),
            noErr);
  return dynamic_cast<CVizExchange*>(loop.add(ui, "ui:viz-exchange", "viz-exchange", {{"interface-client", "ui.client"}}));
}

void useInput(EditorLoop& loop, AURenderCallback input) {
  AURenderCallbackStruct cb{input, nullptr};
  EXPECT_EQ(AudioUnitSetProperty(loop.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb,
                                 sizeof cb),
            noErr);
}

// Render blocks, each with a tick of the exchange and of the editor's poll; the test clock
// moves on by the block.
void renderBlocks(EditorLoop& loop, CVizExchange* exchange, int blocks) {
  for (int i = 0; i < blocks; ++i) {
    EXPECT_EQ(test::takeMessage(exchange->onTimer()), "");
    EXPECT_EQ(loop.cycle(), "");
    clock_nsec_override_advance(kSlice / kRate);
    CRunLoop::current()->runPending();
  }
}

// The output meter of the real component reaches a stereo level meter and a level graph of
// the editor over the visualisation exchange: silence reads as silence; rendering the
// drum-like input brings both channels' peaks to the meter and new points to the graph.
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

    renderBlocks(loop, exchange, 20);
    double peak = 0, level = 0;
    for (int32_t c = 0; c < listener->channelCount(); ++c) {
      if (listener->getChannelValues(c, &peak, &level)) {
        EXPECT_LT(peak, -100.0) << c;
      }
    }
    const double silentGraphTime = graph->lastDataTime;

    useInput(loop, drums);
    renderBlocks(loop, exchange, 200);
    ASSERT_EQ(listener->channelCount(), 2);
    for (int32_t c = 0; c < 2; ++c) {
      ASSERT_TRUE(listener->getChannelValues(c, &peak, &level)) << c;
      // The input peaks near -2 dB; the shaper may lift its attacks by a few dB.
      EXPECT_GT(peak, -12.0) << c;
      EXPECT_LT(peak, 12.0) << c;
      EXPECT_LT(level, peak + 1e-9) << c;
    }
    EXPECT_GT(graph->lastDataTime, silentGraphTime);
  }
  clock_nsec_override_end();
}

// The product's editor as a host opens it: the view factory of this program's framework
// builds the product's "UserInterface.xml" against the real instance. One row per fragment
// of the description with what it resolves to (an attribute value, or with no attribute
// the object's type); the run-time templates the controls make their parts from; every
// colour the controls name; and no log line of a broken description.
TEST(AUEditorLoop, TheEditorsDescriptionResolves) {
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
      {"ui.window-shared-data", "update-timer-group-tag", "ui:update-timer-group"},
      {"ui.window-shared-data.window-opener", "interval-timer-tag", "ui:interval-timer"},
      {"ui.window-shared-data.window-opener", "update-interval", "0.2"},
      {"ui.window-shared-data.window-opener", "wait-timeout", "5"},
      {"ui.window-shared-data.window-closer", "", "ui:window-closer"},
      {"ui.palette", "", "ui:dynamic-palette"},
      {"ui.palette", "brightness", "0"},
      {"ui.palette", "contrast", "0.5"},
      {"ui.palette", "gradient-size", "1"},
      {"ui.palette", "opacity", "1.0"},
      {"ui.palette", "tone", "454545"},
      {"ui.palette", "color-list", "ui.palette.list"},
      {"ui.palette.list", "", "ui:value-list-manual"},
      {"ui.palette.ui-param-palette", "bridge", "ui.uicolor-palette-bridge"},
      {"ui.uicolor-palette-bridge", "param", "plugin.modMain.uicolor-params.palette"},
      {"ui.uicolor-modename-bridge", "param", "plugin.modMain.uicolor-params.mode-name"},
      {"ui.style", "", "ui:style"},
      {"ui.client-connector", "", "audio:interface-client-connector-au"},
      {"ui.interface-client", "client-connector", "^.client-connector"},
      {"ui.plugin-control", "interface-client", "ui.interface-client"},
      {"ui.plugin-control", "param-registry", "plugin.param-registry"},
      {"ui.viz-exchange", "inactive-timeout", "1.0"},
      {"ui.viz-exchange", "timer-tag", "ui:update-timer"},
      {"ui.viz-exchange", "interface-client", "ui.interface-client"},
      {"ui.groupsel", "group-index", "0"},
      {"ui.groupsel", "interface-client", "ui.interface-client"},
      {"ui.global-data.drag-precision", "value", "0.8"},
      {"ui.global-data.frames-per-second", "value", "40"},
      {"ui.global-data.is-curve-drag-adds-points", "value", "true"},
      {"ui.global-data.is-mouse-wheel-on-lists", "value", "false"},
      {"ui.global-data.mouse-wheel-precision", "value", "0.5"},
      {"ui.global-data.radial-knob-mode", "value", "false"},
      {"ui.global-data.shift-key-precision", "value", "0.5"},
      {"ui.global-data.show-knob-labels", "value", "true"},
      {"ui.global-data.show-preset-selector", "value", "false"},
      {"ui.global-data.show-virtual-keyboard", "value", "false"},
      {"ui.global-data.tablet-mode", "value", "false"},
      {"ui.global-data.ui-shadows", "value", "true"},
      {"ui.global-data.ui-spotlight", "value", "true"},
      {"ui.global-data.ui-textures", "value", "true"},
      {"ui.global-data.high-precision-timer", "value", "true"},
      {"ui.global-data.frames-per-second", "storage-type", "global"},
      {"ui.group-data.oversampling-level", "value", "1"},
      {"ui.group-data.oversampling-level", "storage-type", "group"},
      {"ui.local-data.lp-oversampling-enable", "value", "0"},
      {"ui.local-data.ui-scale", "value", "1.0"},
      {"ui.local-data.ui-scale2", "value", "1.0"},
      {"ui.local-data.ui-scale-usesr", "value", "true"},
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
      {"ui.main-window.status", "", "ui:status-line-controller"},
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
      {"ui.color-swatch.pointer", "color", "KnobPointer"},
      {"ui.main-window.knob-panel.row1.detectdelay.knob-base", "bridge", "ui.detectdelay-bridge"},
      {"ui.main-window.knob-panel.row1.detectthresh.knob-base", "bridge", "ui.detectthresh-bridge"},
      {"ui.main-window.knob-panel.row1.translen.knob-base", "bridge", "ui.translen-bridge"},
      {"ui.main-window.knob-panel.row1.transdecay.knob-base", "bridge", "ui.transdecay-bridge"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "bridge", "ui.surgewind-bridge"},
      {"ui.main-window.knob-panel.row2.contour.knob-base", "bridge", "ui.contour-bridge"},
      {"ui.main-window.knob-panel.row2.susgain.knob-base", "bridge", "ui.susgain-bridge"},
      {"ui.main-window.knob-panel.row2.outgain.knob-base", "bridge", "ui.outgain-bridge"},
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
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "color-swatch", "/ui.color-swatch"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.ui-param-controller", "", "ui:ui-param-controller"},
      {"ui.main-window.knob-panel.row2.surgewind.caption", "title", "Transient gain"},
      {"ui.main-window.knob-panel.row2.surgewind.readout", "", "ui:readout"},
      {"ui.graph-gain", "min", "-60"},
      {"ui.graph-gain", "max", "0"},
      {"ui.main-window.ruler-labels", "", "ui:ruler-area"},
      {"ui.main-window.ruler-labels", "placement", "window-overlay"},
      {"ui.main-window.graph-panel.gain-ruler", "", "ui:ruler"},
      {"ui.main-window.graph-panel.gain-ruler", "ruled-view", "ui.main-window.graph-panel.graph"},
      {"ui.main-window.graph-panel.gain-ruler", "label-area-path", "ui.main-window.ruler-labels"},
      {"ui.main-window.graph-panel.gain-ruler", "label-format", "%.0f"},
      {"ui.main-window.graph-panel.graph", "", "ui:level-meter-graph"},
      {"ui.main-window.graph-panel.graph", "graph-period", "4.0"},
      {"ui.main-window.graph-panel.graph", "graph-period-shift", "0.06"},
      {"ui.main-window.graph-panel.graph", "brush-size", "1.5"},
      {"ui.main-window.graph-panel.graph", "fill-mode", "bottom"},
      {"ui.main-window.graph-panel.graph", "ruler-timeline-values", "ui.graph-timeline"},
      {"ui.main-window.graph-panel.graph.listener", "", "ui:level-meter-listener"},
      {"ui.main-window.graph-panel.graph.grid", "", "ui:graph-log-lines"},
      {"ui.main-window.graph-panel.graph.grid", "gain-step", "3"},
      {"ui.main-window.graph-panel.graph.grid", "line-color", "/GraphLines"},
      {"ui.main-window.graph-panel.graph.grid", "is-hide-borderlines", "true"},
      {"ui.main-window.graph-panel.graph.grid", "z-index", "-1 ^"},
      {"ui.main-window.settings.algorithm", "", "ui:control-array"},
      {"ui.main-window.settings.algorithm", "object-value-list", "ui.mainalgo-values"},
      {"ui.main-window.settings.algorithm", "object-tag", "ui:param-list-cell"},
      {"ui.main-window.settings.algorithm.ui-param-values", "bridge", "ui.mainalgo-bridge"},
      {"ui.mainalgo-values", "mode", "audio-enum-value"},
      {"ui.mainalgo-values", "bridge", "ui.mainalgo-bridge"},
      {"ui.main-window.settings.mode", "object-value-list", "ui.procmode-values"},
      {"ui.main-window.settings.mode.ui-param-values", "bridge", "ui.procmode-bridge"},
      {"ui.procmode-values", "bridge", "ui.procmode-bridge"},
      {"ui.main-window.settings.selector-oversampling", "", "ui:selector-shared-attr"},
      {"ui.main-window.settings.selector-oversampling", "shared-attribute", "ui.group-data.oversampling-level"},
      {"ui.main-window.settings.selector-oversampling", "value-incr", "-1"},
      {"ui.main-window.settings.selector-oversampling", "button-tag", "ui:button-selector-condensed"},
      {"ui.main-window.settings.selector-oversampling", "button-width", "compact"},
      {"ui.main-window.settings.selector-shared-attr", "shared-attribute", "ui.local-data.lp-oversampling-enable"},
      {"ui.main-window.settings.selector-shared-attr", "value-incr", "0"},
      {"ui.main-window.settings.selector-shared-attr", "button-tag", "ui:button"},
      {"ui.main-window.settings.auto-row.auto", "is-checkbox", "true"},
      {"ui.main-window.settings.auto-row.auto", "title", "Auto"},
      {"ui.main-window.settings.auto-row.auto.ui-param-activity", "bridge", "ui.auto-bridge"},
      {"ui.auto-bridge", "param", "plugin.modMain.modSurgewinder.auto"},
      {"ui.main-window.settings.group-row.group", "", "ui:selector-group-minimal2"},
      {"ui.main-window.settings.group-row.group", "group-selector", "ui.groupsel"},
      {"ui.main-window.settings.group-row.group", "value-selector", ".value-selector"},
      {"ui.main-window.settings.group-row.group.value-selector", "is-attr-mode", "true"},
      {"ui.main-window.settings.group-row.copy", "", "ui:button-ok"},
      {"ui.main-window.settings.group-row.copy", "title", "Copy"},
      {"ui.main-window.settings.group-row.copy", "ok-title", "OK"},
      {"ui.main-window.settings.group-row.copy", "ok-title-timeout", "0.8"},
      {"ui.main-window.settings.group-row.copy", "timer-tag", "ui:interval-timer"},
      {"ui.main-window.settings.group-row.copy", "hint", "Copy all parameter values to the current group from another group."},
      {"ui.main-window.settings.group-row.copy.copy", "run-event", "copy-group-from"},
      {"ui.main-window.settings.group-row.copy.copy", "run-event-target", "ui.param-group-controller"},
      {"ui.groupsel", "active-groups-list", ".active-groups-list"},
      {"ui.groupsel.active-groups-list", "mode", "audio-routing-labels"},
      {"ui.groupsel.active-groups-list", "routing-label-mode", "active-groups"},
      {"ui.groupsel.ui-param-group", "bridge", "ui.groupsel-bridge"},
      {"ui.groupsel-bridge", "param", "plugin.modMain.groupsel"},
      {"ui.grouping-bridge", "param", "plugin.modMain.io-params.grouping"},
      {"ui.group-names-bridge", "param", "plugin.modMain.io-params.group-names"},
      {"ui.in-channel-names-bridge", "param", "plugin.modMain.io-params.in-channel-names"},
      {"ui.in-routing-bridge", "param", "plugin.modMain.io-params.in-routing"},
      {"ui.ms-pairs-bridge", "param", "plugin.modMain.io-params.ms-pairs"},
      {"ui.param-group-controller", "", "ui:param-group-controller"},
      {"ui.param-group-controller", "group-selector", "ui.groupsel"},
      {"ui.param-group-controller", "interface-client", "ui.interface-client"},
      {"ui.uicolor-controller", "", "ui:param-group-controller"},
      {"ui.uicolor-controller", "title", "UI color"},
      {"ui.uicolor-controller", "group-selector", "ui.groupsel"},
      {"ui.uicolor-controller", "interface-client", "ui.interface-client"},
      {"ui.main-window.header.history", "", "ui:history"},
      {"ui.main-window.header.history", "interface-client", "ui.interface-client"},
      {"ui.main-window.header.history", "is-log-enabled", "true"},
      {"ui.main-window.header.history.history-list", "", "ui:value-list-manual"},
      {"ui.main-window.header.history.button-undo", "title", "[IMG=is.button#GlyphUndo]"},
      {"ui.main-window.header.history.button-undo", "hint", "Undo change."},
      {"ui.main-window.header.history.button-redo", "title", "[IMG=is.button#GlyphRedo]"},
      {"ui.main-window.header.history.button-redo", "hint", "Redo change."},
      {"ui.main-window.header.history.button-select", "title", "[IMG=is.button#ArrowSm]"},
      {"ui.main-window.header.history.button-select", "hint", "Open the change log."},
      {"ui.main-window.header.history.button-select", "popup-result-target", "^"},
      {"ui.main-window.header.history.button-select.open-params", "popup-tag", "ui:window-app-popup-list"},
      {"ui.main-window.header.presets", "", "ui:instance-preset-selector"},
      {"ui.main-window.header.presets", "hint", "This plug-in instance's preset selector."},
      {"ui.main-window.header.presets", "interface-client", "ui.interface-client"},
      {"ui.main-window.header.presets", "param-registry", "plugin.param-registry"},
      {"ui.main-window.header.presets", "preset-name-readout", ".preset-name.readout"},
      {"ui.main-window.header.presets.prev", "title", "[IMG=is.button#GlyphArrowLeft]"},
      {"ui.main-window.header.presets.prev", "hint", "Previous preset."},
      {"ui.main-window.header.presets.next", "title", "[IMG=is.button#GlyphArrowRight]"},
      {"ui.main-window.header.presets.next", "hint", "Next preset."},
      {"ui.main-window.header.presets.preset-name.readout", "is-read-only", "true"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "is-knob-labels", "true"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "knob-labels-tag", "ui:knob-labels"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "knob-label-count", "7"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base", "multichange-display", ".multichange-display"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "", "ui:multichange-display"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "offset-y", "-50"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "z-index", "topmost 20"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "image-set", "shared::is.multichange"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "color", "Button"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "owner-path", "^"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "ui-param-controller-path", "^ui-param-controller"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display", "multichange-item-tag", "ui:multichange-display-item"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display.active-audio-groups", "mode", "audio-routing-labels"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.multichange-display.active-audio-groups", "routing-label-mode", "active-groups-with-channels"},
      {"ui.main-window.knob-panel.row2.surgewind.knob-base.ui-param-controller", "active-audio-groups", "^multichange-display.active-audio-groups"},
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
  for (const char* cell : {"row1.detectdelay", "row1.detectthresh", "row1.translen", "row1.transdecay",
                           "row2.surgewind", "row2.contour", "row2.susgain", "row2.outgain"}) {
    SCOPED_TRACE(cell);
    auto* knob = dynamic_cast<CKnob*>(
        root->findObject(CString((std::string("ui.main-window.knob-panel.") + cell + ".knob-base").c_str())));
    ASSERT_NE(knob, nullptr);
    EXPECT_NE(knob->controller, nullptr);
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

  // The colours the controls and windows name.
  std::vector<std::string> colors = {
      "Panel", "PanelText", "Text", "Button", "ButtonAB", "Selection", "SelectionText",
      "HoveredParagraph", "Action", "Invisible", "ListItemMarker", "Shadow", "ShadowLight",
      "SpotlightColor", "KnobLabels", "KnobHoverGlow", "Knob", "KnobIndicator", "KnobPointer", "Transient", "TransientGraph", "TransientGraph2", "RulerLabelText", "CSSliderBar",
      "CSSliderBarPit", "Peak", "PeakRed", "Threshold", "Zone1", "Zone2", "Zone3", "GraphLines",
      "Graph", "Graph2", "Waveform", "Waveform2", "PanelGradient", "RealisticPanel",
      "RealisticPanelGradient", "FlatPanels", "LargerPanelBorder", "MeterInnerBorder"};
  for (int i = 1; i <= 8; ++i) colors.push_back("Custom" + std::to_string(i));
  for (int i = 1; i <= 16; ++i) colors.push_back("CustomSpec" + std::to_string(i));
  for (const std::string& c : colors) {
    CObject* o = root->findObject(CString(("ui.palette." + c).c_str()));
    EXPECT_TRUE(o && test::str(o->getTypeTag()) == "ui:dynamic-color") << c;
  }

  EXPECT_EQ(test::brokenDescriptionLine(console.text), "") << console.text;
}

}  // namespace
}  // namespace zun
