#include "MeterScene.h"

#include <gtest/gtest.h>

#include "AppKit.h"
#include "CDynamicPalette.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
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
                 {{"width", "120"}, {"height", "120"}}) {
  ensureMeterTypes();
  knobEvents().clear();
  m_warpsBefore = CGStandInWarps().size();
  for (const auto& [name, tone] : kTones) {
    CObject* c = palette->findChild(CString(name));
    if (!c) continue;
    // The tone is a default of the colour: taken again by init, then computed.
    CError::free(c->setAttr(CString("tone"), CString(tone), true));
    CError::free(c->init());
  }
  computeDefaultColors(palette);
  if (setup.withRange) {
    CObject* o = nullptr;
    CError::free(ui->addChild(&o, CString("ui:min-max"), CString("range"), false));
    CError::free(o->setAttr(CString("min"), CString(num(setup.rangeMin).c_str()), false));
    CError::free(o->setAttr(CString("max"), CString(num(setup.rangeMax).c_str()), false));
    for (CError* e : {o->init(), o->initAttrs(), o->initChilds()})
      if (e) ADD_FAILURE() << "range: " << takeMessage(e);
    range = dynamic_cast<CMinMax*>(o);
  }
  if (setup.withRuler) {
    ruler = dynamic_cast<CRuler*>(add(main, "mtest:ruler", "scale",
                                      {{"placement", "overlay"}, {"width", "1"}, {"height", "1"},
                                       {"hairline-lengths", "0 0 0 0"}}));
    ruler->scale.minValue = setup.rangeMin;
    ruler->scale.maxValue = setup.rangeMax;
  }
  if (setup.threshold) {
    // Drag precision 0: a drag step of 0.05 of the range per point.
    CObject* g = nullptr;
    CError::free(ui->addChild(&g, CString("ui:global-settings"), CString("global-settings"), false));
    CError::free(g->setAttr(CString("drag-precision"), CString("0"), false));
    for (CError* e : {g->init(), g->initAttrs(), g->initChilds()})
      if (e) ADD_FAILURE() << "settings: " << takeMessage(e);
    CView* holder = add(main, "ui:view", "knob", {{"placement", "overlay"}, {"width", "1"}, {"height", "1"}});
    CObject* k = nullptr;
    CError* e = holder->addChild(&k, CString("mtest:knob"), CString("knob-base"), false);
    const MeterAttrs ka = {{"placement", "overlay"}, {"width", "1"},          {"height", "1"},
                           {"element", "0"},         {"center-x", "0.5"},     {"center-y", "0.5"},
                           {"inner-radius", "0.2"},  {"outer-radius", "0.4"}};
    for (const auto& [name, v] : ka)
      if (!e) e = k->setAttr(CString(name), CString(v.c_str()), false);
    if (!e) e = k->init();
    if (!e) e = k->initAttrs();
    CObject* c = nullptr;
    // The knob's drag engine edits the meter's own threshold parameter.
    if (!e) e = k->addChild(&c, CString("ui:ui-param-controller"), CString("ui-param-controller"), false);
    const MeterAttrs ca = {{"ui-param", "ui.main.meter.ui-param-threshold"}, {"is-vertical", "true"}};
    for (const auto& [name, v] : ca)
      if (!e) e = c->setAttr(CString(name), CString(v.c_str()), false);
    if (!e) e = c->init();
    if (!e) e = c->initAttrs();
    if (!e) e = c->initChilds();
    if (!e) e = k->initChilds();
    if (e) ADD_FAILURE() << "knob: " << takeMessage(e);
    knob = dynamic_cast<CKnob*>(k);
    static_cast<CNotingKnob*>(knob)->scene = this;
  }

  CObject* o = nullptr;
  CError* e = main->addChild(&o, CString("ui:level-meter"), CString("meter"), false);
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
  for (const auto& [k, v] : attrs)
    if (!e) e = o->setAttr(CString(k), CString(v.c_str()), false);
  if (!e) e = o->init();
  if (!e) e = o->initAttrs();
  CObject* l = nullptr;
  if (!e) e = o->addChild(&l, CString("ui:level-meter-listener"), CString("listener"), false);
  if (!e) e = l->setAttr(CString("viz-name"), CString("levels"), false);
  for (CError* step : {e ? e : l->init(), e ? nullptr : l->initAttrs(), e ? nullptr : l->initChilds()})
    if (!e) e = step;
  if (setup.threshold && !e) {
    CObject* p = nullptr;
    e = o->addChild(&p, CString("ui:ui-param"), CString("ui-param-threshold"), false);
    const MeterAttrs pa = {{"is-simple-attr", "true"},
                           {"simple-min-value", num(setup.rangeMin)},
                           {"simple-max-value", num(setup.rangeMax)},
                           {"shared-attribute-value", num(setup.thresholdValue)}};
    for (const auto& [k, v] : pa)
      if (!e) e = p->setAttr(CString(k), CString(v.c_str()), false);
    if (!e) e = p->init();
    if (!e) e = p->initAttrs();
    if (!e) e = p->initChilds();
    thresholdParam = dynamic_cast<CUIParam*>(p);
  }
  for (const auto& [name, v] : setup.params) {
    CObject* p = nullptr;
    if (!e) e = o->addChild(&p, CString("ui:ui-param"), CString(name.c_str()), false);
    const MeterAttrs pa = {{"is-simple-attr", "true"},
                           {"simple-min-value", "-100"},
                           {"simple-max-value", "100"},
                           {"shared-attribute-value", num(v)}};
    for (const auto& [k, val] : pa)
      if (!e) e = p->setAttr(CString(k), CString(val.c_str()), false);
    if (!e) e = p->init();
    if (!e) e = p->initAttrs();
    if (!e) e = p->initChilds();
    params.push_back(dynamic_cast<CUIParam*>(p));
  }
  meter = dynamic_cast<CLevelMeter*>(o);
  listener = dynamic_cast<CLevelMeterListener*>(l);
  if (listener) {
    listener->setChannelCount(setup.channels);
    listener->groupPerChannel.setCount(setup.channels);
    for (int32_t& g : listener->groupPerChannel) g = 0;
  }
  if (!e) e = o->initChilds();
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

std::vector<CGPoint> CMeterScene::warps() const {
  return std::vector<CGPoint>(CGStandInWarps().begin() + long(m_warpsBefore), CGStandInWarps().end());
}

}  // namespace zun::test
