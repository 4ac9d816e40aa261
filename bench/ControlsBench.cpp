// The controls at work: a panel of frames, buttons, fills with a shading gradient and
// pictures (60 views), prepared and painted in every cell as a full repaint does, at
// window scales 1 and 2, with and without the spotlight overlay (frames per second); and
// mouse moves over 30 buttons, each move leaving one button and entering the next
// (events per second).

#include <benchmark/benchmark.h>

#include <string>

#include "CButton.h"
#include "support/ControlsTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

void buildPanel(CControlTree& tree, bool spotlight) {
  tree.make(tree.main, "ui:color-fill", "backdrop",
            {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Shadow"}});
  CImageSet* pieces = makeFrameSet(8, 6);
  tree.sets.push_back(pieces);
  for (int i = 0; i < 20; ++i) {
    const std::string name = "frame" + std::to_string(i);
    auto* frame = static_cast<CView*>(tree.make(tree.main, "ui:frame-base", name.c_str(),
                                                {{"placement", "inline"}, {"width", "90"}, {"height", "70"},
                                                 {"color", "Panel"}, {"has-borders", "true"}, {"has-center", "true"}}));
    frame->imageSet = pieces;
    auto* button = static_cast<CView*>(tree.make(frame, "ui:button-base", "button",
                                                 {{"placement", "top"}, {"width", "60"}, {"height", "24"},
                                                  {"color", "Button"}, {"has-borders", "true"}, {"has-center", "true"}}));
    button->imageSet = pieces;
    CObject* fill = tree.make(frame, "ui:color-fill", "fill",
                              {{"placement", "bottom"}, {"width", "60"}, {"height", "24"}, {"color", "Selection"}});
    tree.make(fill, "ui:gradient-base", "shade",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"mult-top", "1.0"},
               {"mult-center", "1.2"}, {"mult-bottom", "1.0"}, {"draw-opacity", "0.5"}});
  }
  if (spotlight)
    tree.make(tree.main, "ui:spotlight-base", "spot",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "SpotlightColor"},
               {"brightness", "1"}, {"use-window-size-center", "true"}, {"center-x", "30%"}, {"center-y", "20%"},
               {"radius", "320"}});
}

void BM_PaintPanel(benchmark::State& state) {
  const double scale = double(state.range(0));
  CControlTree tree({{"width", "500"}, {"height", "300"}, {"inline-alignment-h", "left"}, {"inline-alignment-v", "top"}});
  buildPanel(tree, state.range(1) != 0);
  tree.layoutAt(scale);
  for (auto _ : state) {
    tree.main->invalidate();
    paintCells(tree.main, 0, 0);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintPanel)->ArgNames({"scale", "spotlight"})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

void BM_MouseOverButtons(benchmark::State& state) {
  CControlTree tree({{"width", "600"}, {"height", "100"}});
  std::vector<CButton*> buttons;
  for (int i = 0; i < 30; ++i) {
    const std::string name = "b" + std::to_string(i);
    buttons.push_back(static_cast<CButton*>(
        tree.make(tree.main, "ui:button-base", name.c_str(), {{"placement", "left"}, {"width", "20"}, {"height", "24"}})));
  }
  tree.layoutAt(1.0);
  CAttrMap move;
  move.findOrInsert(CString("x"))->value.setInt(1);
  size_t i = 0;
  for (auto _ : state) {
    CButton* leaving = buttons[i % buttons.size()];
    CButton* entering = buttons[(i + 1) % buttons.size()];
    CError::free(leaving->runEvent(CString("mouse-exit-top")));
    CError::free(entering->runEvent(CString("mouse-enter-top")));
    CError::free(entering->runEvent(CString("mouse-move"), move));
    ++i;
  }
  state.counters["events"] = benchmark::Counter(double(state.iterations()) * 3, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MouseOverButtons);

}  // namespace

BENCHMARK_MAIN();
