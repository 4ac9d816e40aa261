// Knobs at work: eight knobs of the editor's two artwork styles and four sliders of its
// slider artwork prepared and painted in every cell as a full repaint does, at window
// scales 1 and 2 (frames per second); and a
// knob drag, each pointer move turned by the drag engine into one "change-param" request
// to the audio side (moves per second).

#include <benchmark/benchmark.h>

#include <string>

#include "CDynamicPalette.h"
#include "CImageSet.h"
#include "CKnob.h"
#include "CSimpleSlider.h"
#include "Artwork.h"
#include "support/ControlsTestSupport.h"
#include "support/KnobTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

void BM_PaintKnobs(benchmark::State& state) {
  const double scale = double(state.range(0));
  CObject* shared = CObject::sharedObject();
  {
    CControlTree tree({{"width", "384"}, {"height", "80"}});
    for (const char* name : {"knob3", "knob4", "csurface"}) {
      auto* set = new CImageSet();
      if (!zuntest::loadResource(*set, zuntest::imageSetResource(name))) state.SkipWithError("artwork missing");
      tree.sets.push_back(set);
    }
    // The sliders' colours, beside the tree's own.
    for (const auto& [name, tone] : {std::pair{"CSSliderBar", "c0c0c0"}, {"CSSliderBarPit", "404040"}})
      CControlTree::make(tree.paletteObject, "ui:dynamic-color", name,
                         {{"palette", "ui.palette"}, {"tone", tone}, {"brightness", "0"}, {"contrast", "0.5"},
                          {"opacity", "1"}, {"gradient-size", "1"}});
    // Eight knobs in a row, four sliders in a row under them.
    CObject* knobs = CControlTree::make(tree.main, "ui:view", "knobs", {{"placement", "top"}, {"width", "384"}, {"height", "48"}});
    CObject* sliders = CControlTree::make(tree.main, "ui:view", "sliders", {{"placement", "top"}, {"width", "384"}, {"height", "32"}});
    for (int i = 0; i < 8; ++i) {
      const std::string name = "knob" + std::to_string(i);
      CObject* o = nullptr;
      CError* e = knobs->addChild(&o, CString("ui:knob"), CString(name.c_str()), false);
      for (const auto& [k, v] : {std::pair{"placement", "left"}, {"width", "48"}, {"height", "48"},
                                 {"color", "Button"}, {"center-x", "0.5"}, {"center-y", "0.5"},
                                 {"inner-radius", "0.2"}, {"outer-radius", "0.4"}, {"element", "0"}})
        if (!e) e = o->setAttr(CString(k), CString(v), false);
      if (!e) e = o->init();
      if (!e) e = o->initAttrs();
      if (!e) CControlTree::make(o, "ui:ui-param-controller", "ui-param-controller", {});
      if (!e) e = o->initChilds();
      if (e) {
        CError::free(e);
        state.SkipWithError("knob not built");
        break;
      }
      auto* k = static_cast<CKnob*>(o);
      k->imageSet = tree.sets[size_t(i % 2)];
      k->value = i / 7.0;
    }
    for (int i = 0; i < 4; ++i) {
      const std::string name = "slider" + std::to_string(i);
      auto* s = dynamic_cast<CSimpleSlider*>(CControlTree::make(
          sliders, "ui:simple-slider", name.c_str(), {{"placement", "left"}, {"width", "96"}, {"height", "32"}},
          [](CObject* o) { CControlTree::make(o, "ui:ui-param-controller", "ui-param-controller", {}); }));
      if (!s) {
        state.SkipWithError("slider not built");
        break;
      }
      s->imageSet = tree.sets[2];
      s->value = i / 3.0;
    }
    tree.layoutAt(scale);
    for (auto _ : state) {
      tree.main->invalidate();
      paintCells(tree.main, 0, 0);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  }
  CObject::setSharedObject(shared);
}
BENCHMARK(BM_PaintKnobs)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_KnobDragMoves(benchmark::State& state) {
  Knobs f;
  CKnob* k = f.knob("k");
  f.set({0.5});
  f.run(k, "mouse-press", 50, 50);
  const Attrs move = {{"button", "76"}, {"is-button-l", "1"}};
  double y = 50;
  int64_t i = 0;
  size_t changes = 0;
  for (auto _ : state) {
    // Up and down by a point: the value stays inside its range, so every move writes.
    y += (i++ & 1) ? 1 : -1;
    f.run(k, "mouse-move", 50, y, move);
    if ((i & 1023) == 0) {
      changes += f.sent("change-param").size();
      f.forget();
    }
  }
  changes += f.sent("change-param").size();
  f.run(k, "mouse-release", 50, y);
  state.counters["moves/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["change-param per move"] = double(changes) / double(std::max<int64_t>(i, 1));
}
BENCHMARK(BM_KnobDragMoves);

}  // namespace
BENCHMARK_MAIN();
