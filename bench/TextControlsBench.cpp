// The text controls at work: 20 captions, 10 readouts and 5 edit boxes (one of them
// being edited, its caret and a selection shown) prepared and painted in every cell as a
// full repaint does, at window scales 1 and 2 (frames per second); and typing into a
// 255-character edit box: each key inserts a character, lays the text out again and moves
// the caret, a Backspace keeps the length (keys per second).

#include <benchmark/benchmark.h>

#include <string>

#include "CReadOutAlt.h"
#include "support/ControlsTestSupport.h"
#include "support/TextFixtures.h"

using namespace zun;
using namespace zun::test;

namespace {

void buildPanel(CControlTree& tree) {
  tree.make(tree.main, "ui:color-fill", "backdrop",
            {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Panel"}});
  for (int i = 0; i < 20; ++i)
    tree.make(tree.main, "ui:caption", ("caption" + std::to_string(i)).c_str(),
              {{"placement", "inline"}, {"width", "90"}, {"height", "20"}, {"font-name", "shared::font.base"},
               {"text-color", "/Button"}, {"shadow-color", i % 2 ? "/ButtonAB" : ""}, {"text-alignment-v", "center"},
               {"title", "Caption text"}});
  for (int i = 0; i < 10; ++i)
    tree.make(tree.main, "ui:readout", ("readout" + std::to_string(i)).c_str(),
              {{"placement", "inline"}, {"width", "90"}, {"height", "20"}, {"font-name", "shared::font.base"},
               {"text-color", "/Selection"}, {"default-value", "-12.5 dB"}});
  for (int i = 0; i < 5; ++i) {
    auto* box = dynamic_cast<CReadOutAlt*>(
        tree.make(tree.main, "ui:readout-alt", ("box" + std::to_string(i)).c_str(),
                  {{"placement", "inline"}, {"width", "90"}, {"height", "20"}, {"font-name", "shared::font.base"},
                   {"text-color", "/Selection"}, {"title", "1234.5 ms"}}));
    if (i == 0 && box) {
      CAttrMap focus;
      CError::free(box->runEvent(CString("focus"), focus));
      box->setCaret(6, 2, 6, false);
    }
  }
}

void BM_PaintTextControls(benchmark::State& state) {
  const double scale = double(state.range(0));
  CControlTree tree({{"width", "500"}, {"height", "200"}, {"inline-alignment-h", "left"}, {"inline-alignment-v", "top"}});
  textfixtures::CTextWorld world;
  buildPanel(tree);
  tree.layoutAt(scale);
  for (auto _ : state) {
    tree.main->invalidate();
    paintCells(tree.main, 0, 0);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintTextControls)->ArgNames({"scale"})->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TypeIntoAFullField(benchmark::State& state) {
  CControlTree tree({{"width", "400"}, {"height", "40"}});
  textfixtures::CTextWorld world;
  auto* box = dynamic_cast<CReadOutAlt*>(
      tree.make(tree.main, "ui:readout-alt", "box",
                {{"placement", "top"}, {"width", "300"}, {"height", "20"}, {"font-name", "shared::font.base"},
                 {"max-paragraph-length", "256"}, {"word-break-chars", " "}}));
  tree.layoutAt(1.0);
  CError::free(box->setText(CString(std::string(255, 'x').c_str())));
  CAttrMap focus;
  CError::free(box->runEvent(CString("focus"), focus));
  box->setCaret(128, -1, -1, false);
  CAttrMap type, erase;
  type.findOrInsert(CString("keycode"))->value.setInt('a');
  erase.findOrInsert(CString("keycode"))->value.setInt(CReadOutAlt::kKeyBackspace);
  for (auto _ : state) {
    CError::free(box->runEvent(CString("key-press"), type));
    CError::free(box->runEvent(CString("key-press"), erase));
  }
  state.counters["keys/s"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypeIntoAFullField);

}  // namespace

BENCHMARK_MAIN();
