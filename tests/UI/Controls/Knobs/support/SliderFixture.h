#pragma once

// The simple slider's test fixture: an editor on a real audio side (the text controls'
// loop: the transient gain "surgewind", per group, at "ui.wind-bridge"), a second gain
// ("ui.wind2-bridge") and a global switch ("ui.global-bridge") described alike, the
// global settings, the slider colours, a bare window for pointer warps and a root view
// "ui.sliders" that sliders are added to row by row. Fixture art: thumb 20 x 32, pit caps
// 8 x 10, pit middle 400 x 10, shadow 36 x 48, each drawn from its anchor.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CAudioParamDef.h"
#include "CDynamicPalette.h"
#include "CGlobalSettings.h"
#include "EditorInput.h"
#include "CImageSet.h"
#include "CResourceReader.h"
#include "CSimpleSlider.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CValueList.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "support/ControlsTestSupport.h"
#include "palette/PaletteSupport.h"
#include "support/TextControlsFixture.h"
#include "support/ViewPaintSupport.h"

namespace zun::test {

inline constexpr const char* kGlobal = "plugin.test.enable-viz";

// The drag step of "drag-precision" 0.8 and the wheel step of "mouse-wheel-precision" 0.5,
// from their definitions.
inline const double kDragStep = 0.05 * std::pow(0.02, 0.8);
inline const double kWheelStep = 0.2 * std::pow(0.025, 0.5);

struct SliderLoop : CTextLoop {
  explicit SliderLoop(double scale = 1.0) : scale(scale) {
    addBridge("global-bridge", kGlobal, "audio.param-enable-viz");
    addBridge("wind2-bridge", "plugin.test.wind2", "audio.modMain.modSurgewinder.surgewind");
    settings = dynamic_cast<CGlobalSettings*>(make(
        ui, "ui:global-settings", "global-settings",
        {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0"}}));
    data = dynamic_cast<CWindowSharedData*>(ui->findObject(CString("ui.window-shared-data")));
    CObject* palette = ui->findChild(CString("palette"));
    EXPECT_NE(palette, nullptr);
    const char* colours[][2] = {{"CSSliderBar", "c0c0c0"}, {"CSSliderBarPit", "404040"}, {"Shadow", "101010"}};
    for (const auto& [name, tone] : colours)
      make(palette, "ui:dynamic-color", name,
           {{"palette", "ui.palette"}, {"tone", tone}, {"brightness", "0"}, {"contrast", "0.5"}, {"opacity", "1"},
            {"gradient-size", "1"}});
    // Their shades, as a palette rebuild computes them.
    computeDefaultColors(dynamic_cast<CDynamicPalette*>(palette));
    // A bare window: enough for the pointer warps of its views.
    CObject* o = nullptr;
    CError::free(ui->addChild(&o, CString("ui:window-renderer"), CString("win"), false));
    window = dynamic_cast<CWindowRenderer*>(o);
    window->sharedData.init(window, CString("ui.window-shared-data"), CString(), nullptr, CString());
    ensurePaintTypes();
    root = dynamic_cast<CView*>(make(ui, "test:fill-view", "sliders",
                                     {{"is-root-view", "true"}, {"window", "ui.win"}, {"color", "Panel"},
                                      {"width", "240"}, {"height", "70"}}));
    art.reset(makeImageSet({{0, 20, 32}, {1, 20, 32}, {2, 8, 10}, {3, 400, 10}, {4, 8, 10}, {5, 36, 48}}, {}));
  }
  // A bridge "ui.<name>" to param, described by the definition at defPath.
  void addBridge(const char* name, const char* param, const char* defPath) {
    auto* def = dynamic_cast<CAudioParamDef*>(CObject::sharedObject()->findObject(CString(defPath)));
    EXPECT_NE(def, nullptr) << defPath;
    if (def) in.collector->acquireParam(CString(param))->setDef(&def->info(), nullptr, nullptr);
    EXPECT_EQ(in.poll(), "");
    make(ui, "ui:param-bridge", name, {{"interface-client", "^.client"}, {"param", param}});
    EXPECT_EQ(in.poll(), "");
  }
  ~SliderLoop() {
    // The views go before the art they point at.
    if (root) root->destroy();
  }

  // A 200 x 32 horizontal slider, in a row of its own 20 in from the left, on bridge.
  CSimpleSlider* slider(const char* bridge = "ui.wind-bridge", const char* name = "slider") {
    CView* row = dynamic_cast<CView*>(CControlTree::make(root, "ui:view", (std::string(name) + "-row").c_str(),
                                                         {{"placement", "top"}, {"width", "240"}, {"height", "35"}}));
    CControlTree::make(row, "ui:view", "spacer", {{"placement", "left"}, {"width", "20"}, {"height", "32"}});
    std::string error;
    auto* s = dynamic_cast<CSimpleSlider*>(CControlTree::make(
        row, "ui:simple-slider", name,
        {{"placement", "left"}, {"width", "200"}, {"height", "32"}, {"multichange-display", ".multichange-display"}},
        [&](CObject* o) {
          make(o, "ui:ui-param", "ui-param", {{"bridge", bridge}});
          CObject* display = make(
              o, "ui:multichange-display", "multichange-display",
              {{"placement", "overlay"}, {"width", "compact"}, {"height", "compact"}, {"owner-path", "^"},
               {"ui-param-controller-path", "^ui-param-controller"}, {"active-audio-groups", ".active-audio-groups"},
               {"multichange-item-tag", "ui:multichange-display-item"}});
          make(display, "ui:view-state", "show", {{"state-name", "show"}, {"state-attrs", "opacity"}, {"opacity", "1.0"}});
          groups = dynamic_cast<CValueList*>(make(display, "ui:value-list-manual", "active-audio-groups", {}));
          make(display, "ui:view", "items", {{"placement", "top"}, {"width", "compact"}, {"height", "compact"}});
          make(o, "ui:ui-param-controller", "ui-param-controller",
               {{"ui-param", "^ui-param"}, {"is-vertical", "false"}, {"is-param-min-max-enabled", "true"},
                {"interface-client", "ui.client"}, {"timer-tag", "ui:update-timer"},
                {"active-audio-groups", "^multichange-display.active-audio-groups"}});
        },
        &error));
    EXPECT_EQ(error, "");
    if (s) s->imageSet = art.get();
    layoutWindow(root, scale);
    return s;
  }
  CUIParam* param(CSimpleSlider* s) { return s->controller->uiParam(); }
  double value(CSimpleSlider* s, int32_t group = -1) { return param(s)->getNormalizedValue(0, group).v[0]; }
  void setValue(CSimpleSlider* s, double normalized, int32_t group = -1) {
    CUIParam* p = param(s);
    p->beginChange(false, CUIParam::kNoMerge, nullptr, false);
    CUIParam::CValueSet v = p->getNormalizedValue(0, group);
    v.v[0] = normalized;
    p->setNormalizedValue(0, group, v);
    p->endChange(false);
    EXPECT_EQ(in.poll(), "");
  }
  // A press at (dx, dy) pixels from the thumb centre.
  std::string pressOnThumb(CSimpleSlider* s, double dx, double dy, std::vector<std::pair<const char*, std::string>> more = {}) {
    s->prepare();
    more.push_back({"x", std::to_string(s->thumbX() + dx)});
    more.push_back({"y", std::to_string(s->thumbY() + dy)});
    return CControlTree::run(s, "mouse-press", more);
  }
  std::string move(CSimpleSlider* s, double dxPoints, bool fine = false) {
    test::pointerBy(data->hid, dxPoints, 0.0);
    return CControlTree::run(s, "mouse-move", {{"x", "0"}, {"y", "0"}, {"is-shift", fine ? "1" : "0"}});
  }
  std::string release(CSimpleSlider* s) {
    std::string e = CControlTree::run(s, "mouse-release");
    return e + in.poll();
  }

  double scale;
  CGlobalSettings* settings = nullptr;
  CWindowSharedData* data = nullptr;
  CWindowRenderer* window = nullptr;
  CView* root = nullptr;
  CValueList* groups = nullptr;
  std::unique_ptr<CImageSet> art;

  // The product's slider art ("csurface") for the sliders made from now on.
  bool useProductArt() {
    auto* set = new CImageSet();
    art.reset(set);
    CResourceReader reader;
    CError* e = reader.open(CString("../../../Gfx/Imagesets/csurface.is"), CResourceReader::EOpen::kResourceOnly);
    if (!e) e = set->read(reader);
    const bool ok = e == nullptr;
    CError::free(e);
    return ok;
  }
};


}  // namespace zun::test
