#include "MeterScene.h"

#include <gtest/gtest.h>

#include <string>

#include "AppKit.h"
#include "CDynamicPalette.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "TestTree.h"
#include "palette/PaletteSupport.h"
#include "support/ViewTestSupport.h"

namespace zun::test {

namespace {

// The threshold knob, noting what the meter hands it before its own gesture handling
// (the drag engine under it edits the meter's threshold parameter) runs.
class CNotingKnob : public CKnob {
public:
  static CObject* create() { return poolNew<CNotingKnob>(); }
  CError* onMouseMove(CAttrMap& data) override {
    note("mouse-move", data);
    if (CError* e = CKnob::onMouseMove(data)) return e;
    // A simple parameter's write only sends "value-changed"; a description binds its value
    // back to the meter, which this stands for.
    if (scene && scene->thresholdParam)
      return scene->thresholdParam->setAttr(CString("shared-attribute-value"),
                                            scene->thresholdParam->getAttrString("shared-attribute-value"), true);
    return nullptr;
  }
  CError* onMousePress(CAttrMap& data) override {
    note("mouse-press", data);
    return CKnob::onMousePress(data);
  }
  CError* onMouseRelease(CAttrMap& data) override {
    note("mouse-release", data);
    return CKnob::onMouseRelease(data);
  }
  CError* onMouseEnter() override {
    CAttrMap none;
    note("mouse-enter", none);
    return CKnob::onMouseEnter();
  }
  void note(const char* event, CAttrMap& data) {
    std::string line = event;
    for (const char* key : {"is-from-level-meter", "is-level-meter-inverse", "is-level-meter-vertical"})
      if (CAttrMap::CNode* n = data.find(key)) line += std::string(" ") + key + "=" + std::to_string(n->value.getInt());
    knobEvents().push_back(line);
  }
  CMeterScene* scene = nullptr;
};

void ensureMeterTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  static const CCreatorEntry kTypes[] = {
      {"mtest:ruler", &CRuler::create, &CView::registerHandlers},
      {"mtest:knob", &CNotingKnob::create, &CKnob::registerHandlers},
      {"", nullptr, nullptr}};
  if (CError* e = CTypeRegistry::registerCreators(kTypes)) CError::free(e);
}

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// Zone colours green, yellow, red; peak white, peak in the red zone orange, threshold blue.
// The meter's colour is "Meter", so its slots are "MeterPeak" and so on.
const std::pair<const char*, const char*> kTones[] = {
    {"MeterPeak", "e0e0e0"},  {"MeterPeakRed", "ff8000"}, {"MeterThreshold", "2060ff"},
    {"MeterZone1", "20c040"}, {"MeterZone2", "e0d020"},   {"MeterZone3", "e02020"}};

}  // namespace

std::vector<std::string>& knobEvents() {
  static std::vector<std::string> events;
  return events;
}

CMeterScene::CMeterScene(const CMeterSetup& setup)
    : CPaintTree({"Back", "Meter", "MeterPeak", "MeterPeakRed", "MeterThreshold", "MeterZone1",
                  "MeterZone2", "MeterZone3"},
                 {{"width", "120"}, {"height", "120"}}, "test:fill-view", addPalette) {
  ensureMeterTypes();
  knobEvents().clear();
  m_warpsBefore = CGStandInWarps().size();
  for (const auto& [name, value] : setup.attrs)
    if (std::string(name) == "is-vertical") m_vertical = value == "true";
  std::vector<std::pair<const char*, const char*>> tones(std::begin(kTones), std::end(kTones));
  tones.insert(tones.end(), setup.tones.begin(), setup.tones.end());
  for (const auto& [name, tone] : tones) {
    CObject* c = paletteObject->findChild(CString(name));
    if (!c) continue;
    // The tone is a default of the colour: taken again by init, then computed.
    CError::free(c->setAttr(CString("tone"), CString(tone), true));
    CError::free(c->init());
  }
  computeDefaultColors(dynamic_cast<CDynamicPalette*>(paletteObject));
  const CChildWay lenient = lenientWay();
  if (setup.withRange)
    range = dynamic_cast<CMinMax*>(makeChild(ui, "ui:min-max", "range",
                                             {{"min", num(setup.rangeMin)}, {"max", num(setup.rangeMax)}},
                                             nullptr, lenient));
  if (setup.withRuler) {
    ruler = dynamic_cast<CRuler*>(add(main, "mtest:ruler", "scale",
                                      {{"placement", "overlay"}, {"width", "1"}, {"height", "1"},
                                       {"hairline-lengths", "0 0 0 0"}}));
    ruler->scale.minValue = setup.rangeMin;
    ruler->scale.maxValue = setup.rangeMax;
  }
  if (setup.threshold) {
    // Drag precision 0: a drag step of 0.05 of the range per point.
    makeChild(ui, "ui:global-settings", "global-settings", {{"drag-precision", "0"}}, nullptr, lenient);
    CView* holder = add(main, "ui:view", "knob", {{"placement", "overlay"}, {"width", "1"}, {"height", "1"}});
    CChildWay knobWay;
    CError* controllerError = nullptr;
    // The knob's drag engine edits the meter's own threshold parameter.
    knobWay.beforeChilds = [&](CObject* k) {
      CObject* c = nullptr;
      controllerError = buildChild(c, k, "ui:ui-param-controller", "ui-param-controller",
                                   {{"ui-param", "ui.main.meter.ui-param-threshold"}, {"is-vertical", "true"}});
    };
    CObject* k = nullptr;
    CError* e = buildChild(k, holder, "mtest:knob", "knob-base",
                           {{"placement", "overlay"}, {"width", "1"}, {"height", "1"}, {"element", "0"},
                            {"center-x", "0.5"}, {"center-y", "0.5"}, {"inner-radius", "0.2"},
                            {"outer-radius", "0.4"}},
                           knobWay);
    if (controllerError) {
      CError::free(e);
      e = controllerError;
    }
    if (e) ADD_FAILURE() << "knob: " << takeMessage(e);
    knob = dynamic_cast<CKnob*>(k);
    static_cast<CNotingKnob*>(knob)->scene = this;
  }

  MeterAttrs attrs = {{"placement", "overlay"},
                      {"width", num(setup.width)},
                      {"height", num(setup.height)},
                      {"color", "Meter"},
                      {"min-max", "ui.range"},
                      {"ruler-scale", "ui.main.scale"},
                      {"is-update-ruler-scale", "true"},
                      {"combo-mode", "max"},
                      {"combo-mode-peak", "max"}};
  if (setup.threshold) {
    attrs.push_back({"threshold-bridge", "ui.none"});
    attrs.push_back({"target-knob", "ui.main.knob"});
  }
  for (const auto& a : setup.attrs) attrs.push_back(a);
  // The listener and the parameters are the meter's children, made before the meter
  // initialises its children; the first error of theirs stands for the scene.
  CError* childError = nullptr;
  auto child = [&](CObject* parent, const char* type, const char* name, const MeterAttrs& pairs) {
    CObject* made = nullptr;
    if (!childError) childError = buildChild(made, parent, type, name, attrPairs(pairs));
    return made;
  };
  CChildWay meterWay;
  meterWay.beforeChilds = [&](CObject* o) {
    listener = dynamic_cast<CLevelMeterListener*>(child(o, "ui:level-meter-listener", "listener", {{"viz-name", "levels"}}));
    if (setup.threshold)
      thresholdParam = dynamic_cast<CUIParam*>(child(o, "ui:ui-param", "ui-param-threshold",
                                                     {{"is-simple-attr", "true"},
                                                      {"simple-min-value", num(setup.rangeMin)},
                                                      {"simple-max-value", num(setup.rangeMax)},
                                                      {"shared-attribute-value", num(setup.thresholdValue)}}));
    for (const auto& [name, v] : setup.params)
      params.push_back(dynamic_cast<CUIParam*>(child(o, "ui:ui-param", name.c_str(),
                                                     {{"is-simple-attr", "true"},
                                                      {"simple-min-value", "-100"},
                                                      {"simple-max-value", "100"},
                                                      {"shared-attribute-value", num(v)}})));
    if (listener) {
      listener->setChannelCount(setup.channels);
      listener->groupPerChannel.setCount(setup.channels);
      for (int32_t& g : listener->groupPerChannel) g = 0;
    }
  };
  CObject* o = nullptr;
  CError* e = buildChild(o, main, "ui:level-meter", "meter", attrPairs(attrs), meterWay);
  if (childError) {
    CError::free(e);
    e = childError;
  }
  meter = dynamic_cast<CLevelMeter*>(o);
  if (e) error = takeMessage(e);
  if (meter) meter->onChannelGroupsChanged();
}

void CMeterScene::level(int32_t c, double levelDb, double peakDb) {
  listener->channelLevel[c] = levelDb;
  listener->channelPeak[c] = peakDb;
  listener->channelHasData[c] = 1;
}

bool CMeterScene::layoutAndPrepare(double s) {
  layoutAt(s);
  return meter->prepare();
}

CPicture CMeterScene::paint(double s) {
  layoutAt(s);
  paintCells(main, 0, 0);
  NSView* view = copyCells(main, s);
  CPicture p = pictureOf(view);
  objc_release(view);
  return p;
}

const std::vector<std::pair<const char*, const char*>> CMeterScene::kRedLamps = {
    {"MeterZone1", "ff0000"}, {"MeterZone2", "ff0000"}, {"MeterZone3", "ff0000"}};

std::vector<int64_t> CMeterScene::lampRuns(const CPicture& p, int64_t across) const {
  // The window's fill, in the corner the meter never reaches.
  const std::vector<int> fill = rgbAt(p, p.width - 1, p.height - 1);
  if (fill[0] != fill[1] || fill[1] != fill[2] || fill[1] == 0) {
    ADD_FAILURE() << "the window's fill is no grey: " << fill[0] << " " << fill[1] << " " << fill[2];
    return {};
  }
  const CViewRect r = meter->getArea()->totalRect;
  const int64_t from = int64_t(m_vertical ? r.y : r.x);
  const int64_t to = from + int64_t(m_vertical ? r.height : r.width);
  std::vector<int64_t> runs;
  int64_t run = 0;
  for (int64_t a = from; a <= to; ++a) {
    bool lamp = false;
    if (a < to) {
      const std::vector<int> c = m_vertical ? rgbAt(p, across, a) : rgbAt(p, a, across);
      const double opacity = 1.0 - double(c[1]) / fill[1];
      lamp = opacity > 0.05 && double(c[0] - c[1]) / opacity >= 130.0;
    }
    if (lamp) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  return runs;
}

std::vector<CGPoint> CMeterScene::warps() const {
  return std::vector<CGPoint>(CGStandInWarps().begin() + long(m_warpsBefore), CGStandInWarps().end());
}

}  // namespace zun::test
