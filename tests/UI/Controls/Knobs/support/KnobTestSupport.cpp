#include "KnobTestSupport.h"

#include <gtest/gtest.h>

#include "CGlobalSettings.h"
#include "CStringList.h"
#include "EditorInput.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "support/LoopInstance.h"

namespace zun::test {

CObject* TestLabels::create() {
  return poolNew<TestLabels>();
}

CError* TestLabels::onScaleValuesChange() {
  ++rebuilds;
  return CKnobLabels::onScaleValuesChange();
}

void ensureKnobTestTypes() {
  static const bool done = [] {
    static const CCreatorEntry types[] = {
        {"ktest:labels", &TestLabels::create, &CKnobLabels::registerHandlers},
        {nullptr, nullptr, nullptr},
    };
    CError::free(CTypeRegistry::registerCreators(types));
    return true;
  }();
  (void)done;
}

WithProductShared::WithProductShared() {
  ensureLoopEnvironment();
}

Knobs::Knobs(const Desc& d) : BridgeFixture("param.gain", "param.group-names") {
  ensureKnobTestTypes();
  loadEditorTemplates(root);
  nameGroups({"1-2", "3-4"});
  describe(d);
  settings = dynamic_cast<CGlobalSettings*>(
      make(ui, "ui:global-settings", "global-settings",
           {{"drag-precision", "0"}, {"mouse-wheel-precision", "0"}, {"shift-key-precision", "0"}}));
  auto* active = dynamic_cast<CValueList*>(make(ui, "ui:value-list-manual", "active", {}));
  CStringList items;
  items.add(CString("1-2;1"));
  items.add(CString("3-4;2"));
  CError::free(active->setValues(items));
  selector = dynamic_cast<TestGroupSelector*>(
      make(ui, "ptest:group-selector", "groupsel", {{"active-groups-list", "ui.active"}}));
  window = make(ui, "ptest:owner", "win");
  main = dynamic_cast<CView*>(make(ui, "ui:view", "main",
                                   {{"is-root-view", "true"}, {"width", "400"}, {"height", "100"}, {"window", "ui.win"}}));
  data = dynamic_cast<CWindowSharedData*>(windowData);
  forget();
}

CKnob* Knobs::knob(const char* holder, Attrs extra, const char* bridgePath, bool withDisplay) {
  CObject* h = make(main, "ui:view", holder, {});
  Attrs attrs = {{"element", "0"},          {"center-x", "0.5"},      {"center-y", "0.5"},
                 {"inner-radius", "0.2"},   {"outer-radius", "0.4"},  {"zone-start", "0.89"},
                 {"zone-end", "0.60"},      {"knob-labels-tag", "ktest:knob-labels"},
                 {"knob-label-count", "7"}, {"show-all-channels-bridge", "ui.all"}};
  for (const auto& [k, v] : extra) {
    bool replaced = false;
    for (auto& a : attrs)
      if (std::string(a.first) == k) a.second = v, replaced = true;
    if (!replaced) attrs.push_back({k, v});
  }
  // The parameter, its controller and the display join the knob before its children
  // initialise.
  CChildWay way = madeWay();
  way.phaseOnSuccess = false;
  way.beforeChilds = [&](CObject* o) {
    const std::string full = str(o->getFullName());
    make(o, "ui:ui-param", "ui-param", {{"bridge", bridgePath}, {"group-selector", "ui.groupsel"}});
    if (withDisplay) {
      CError::free(o->setAttr(CString("multichange-display"), CString(".multichange-display"), false));
      CObject* display = make(o, "ui:multichange-display", "multichange-display",
                              {{"owner-path", "^"},
                               {"ui-param-controller-path", "^ui-param-controller"},
                               {"active-audio-groups", ".active-audio-groups"},
                               {"multichange-item-tag", "ui:multichange-display-item"}});
      make(display, "ui:view-state", "show", {{"state-name", "show"}, {"state-attrs", "opacity"}, {"opacity", "1.0"}});
      auto* groups = dynamic_cast<CValueList*>(make(display, "ui:value-list-manual", "active-audio-groups", {}));
      CStringList items;
      items.add(CString("1-2;1"));
      items.add(CString("3-4;2"));
      if (groups) CError::free(groups->setValues(items));
      make(display, "ui:view", "items", {});
    }
    make(o, "ui:ui-param-controller", "ui-param-controller",
         {{"ui-param", full + ".ui-param"},
          {"interface-client", "ui.client"},
          {"is-vertical", "true"},
          {"timer-tag", "ui:update-timer"},
          {"active-audio-groups", withDisplay ? full + ".multichange-display.active-audio-groups" : ""}});
  };
  auto* k = dynamic_cast<CKnob*>(makeChild(h, "ui:knob", "knob-base", attrs, nullptr, way));
  const CViewRect r{0, 0, 100, 100};
  CError::free(k->handleViewAreaUpdate(r, r));
  CError::free(k->onUIParamChange(k->uiParam, 0, 0));
  return k;
}

std::string Knobs::run(CKnob* k, const char* event, double x, double y, const Attrs& extra) {
  pointerAt(data->hid, x, y);
  CAttrMap m = pointerData(x, y, attrPairs(extra));
  CError* e = k->runEvent(CString(event), m);
  std::string out = e ? str(e->lines().at(0)) : "";
  CError::free(e);
  return out;
}

void Knobs::set(const std::vector<double>& normalized, uint32_t group, CParamBridge* target,
                const CAudioParamInfo* targetInfo) {
  CParamBridge* b = target ? target : bridge;
  std::vector<double> plain;
  for (double x : normalized) plain.push_back(b->normalizedToValue(0, x));
  values(b, targetInfo ? *targetInfo : info, group, plain);
}

double Knobs::value(CKnob* k, int32_t group) {
  return k->uiParam->getNormalizedValue(k->element, group).v[0];
}

double Knobs::shown(CKnob* k, int32_t group) {
  return k->uiParam->normalizedToDisplay(0, value(k, group));
}

std::vector<std::string> Knobs::titles(const char* request) const {
  std::vector<std::string> out;
  for (const auto& bytes : sent(request)) {
    Fields f(bytes);
    f.u32();
    out.push_back(f.str());
  }
  return out;
}

}  // namespace zun::test
