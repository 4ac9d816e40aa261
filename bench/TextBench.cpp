// The text engine at window scales 1 and 2: the full layout of a 1000-paragraph, 400 KB
// marked-up text wrapped at 400 px, the relayout after one paragraph changed, and one
// character typed into a 5000-character paragraph (layout of that paragraph, caret and
// repaint bookkeeping included); with the view tests' painter, prepare and draw of a
// 530 x 358 list view in frames per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CTextWrapper.h"
#include "TextFuzzWorld.h"
#ifdef ZUN_TEXT_BENCH_PAINT
#include "CTextView.h"
#include "CListTexts.h"
#include "CValueList.h"
#include "support/TextFixtures.h"
#include "ControlTypeRows.h"
#include "TestTypes.h"
#include "palette/PaletteSupport.h"
#include "support/ViewPaintSupport.h"
#endif

using namespace zun;

namespace {

// Words of 2 to 9 letters, every 40th word bold, every 97th with a picture.
std::string paragraphText(int seed, size_t length) {
  std::string out;
  uint32_t state = uint32_t(seed) * 2654435761u + 1;
  int word = 0;
  while (out.size() < length) {
    state = state * 1103515245u + 12345u;
    const int letters = 2 + int((state >> 16) % 8);
    if (word % 40 == 39) out += "[B]";
    for (int i = 0; i < letters; ++i) out += char('a' + (state >> (i + 3)) % 26);
    if (word % 40 == 39) out += "[/B]";
    if (word % 97 == 96) out += "[IMG=is.button#Color:Action]";
    out += ' ';
    ++word;
  }
  out.resize(length);
  return out;
}

struct CBenchText {
  explicit CBenchText(double scale, int paragraphs, size_t length) : wrapper(&owner) {
    owner.scale = scale;
    CError::free(wrapper.setFontObject(fuzztext::fontObject()));
    wrapper.setWidth(400 * scale);
    wrapper.setTextWrapped(true);
    wrapper.setTextAlignment(1);
    for (int i = 0; i < paragraphs; ++i)
      wrapper.addParagraph(CString(paragraphText(i, length).c_str()));
    wrapper.updateLayout();
  }
  fuzztext::CQuietOwner owner;
  CTextWrapper wrapper;
};

void BM_FullLayout(benchmark::State& state) {
  CBenchText text(double(state.range(0)), 1000, 400);
  for (auto _ : state) {
    text.wrapper.invalidateFontMetrics();
    text.wrapper.updateLayout();
    benchmark::DoNotOptimize(text.wrapper.totalHeight);
  }
  state.counters["lines"] = double(text.wrapper.lineIndex.count());
  state.SetBytesProcessed(int64_t(state.iterations()) * 1000 * 400);
}
BENCHMARK(BM_FullLayout)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RelayoutOneParagraph(benchmark::State& state) {
  CBenchText text(double(state.range(0)), 1000, 400);
  const CString a(paragraphText(5000, 400).c_str());
  const CString b(paragraphText(5001, 400).c_str());
  bool flip = false;
  for (auto _ : state) {
    text.wrapper.setParagraphText(500, flip ? a : b);
    flip = !flip;
    text.wrapper.updateLayout();
    benchmark::DoNotOptimize(text.wrapper.totalHeight);
  }
}
BENCHMARK(BM_RelayoutOneParagraph)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_TypeOneCharacter(benchmark::State& state) {
  CBenchText text(double(state.range(0)), 1, 5000);
  CTextWrapper& w = text.wrapper;
  w.setPosFromIndex(0, 2500, w.caret, false, true, false);
  w.collapseSelection(false);
  for (auto _ : state) {
    bool handled = false;
    w.handleEditKey('x', false, false, handled);
    state.PauseTiming();
    w.deleteChars(w.caret, -1);  // back to 5000 characters, no undo snapshot
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TypeOneCharacter)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// 10,000 words of five letters and a space typed into an empty edit box, wrapped at 400 px
// (every space takes an undo snapshot): the whole run per iteration, and what the undo
// history holds at its end, in snapshots and in characters.
void BM_TypeTenThousandWords(benchmark::State& state) {
  double snapshots = 0.0, characters = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto text = std::make_unique<CBenchText>(1.0, 1, 0);
    CTextWrapper& w = text->wrapper;
    w.setPosFromIndex(0, 0, w.caret, false, true, false);
    w.collapseSelection(false);
    state.ResumeTiming();
    bool handled = false;
    for (int word = 0; word < 10000; ++word) {
      for (int i = 0; i < 5; ++i) w.handleEditKey(uint32_t('a' + (word + i) % 26), false, false, handled);
      w.handleEditKey(' ', false, false, handled);
    }
    state.PauseTiming();
    snapshots = double(w.undoStates.count());
    characters = 0.0;
    for (const CTextWrapper::CUndoState* undo : w.undoStates)
      for (const CString* t : undo->texts) characters += double(t->length());
    text.reset();
    state.ResumeTiming();
  }
  state.counters["undo_snapshots"] = snapshots;
  state.counters["undo_characters"] = characters;
}
BENCHMARK(BM_TypeTenThousandWords)->Unit(benchmark::kMillisecond)->Iterations(1);


#ifdef ZUN_TEXT_BENCH_PAINT
// A pop-up style list filling a 530 x 358 window: 60 items (every 7th unavailable, every
// 11th a rule line), the selected and the hovered paragraph highlighted, painted whole
// (prepare of every view, then every cell) once per iteration.
void BM_ListViewPaint(benchmark::State& state) {
  const double scale = double(state.range(0));
  // The text view's type, whatever ran before.
  test::registerTypes({&controlTypeRows});
  test::CPaintTree tree{{"Back", "Text", "Sel", "SelText", "Hover"},
                        {{"width", "530"}, {"height", "358"}, {"color", "Back"}},
                        "test:fill-view",
                        test::addPalette};
  textfixtures::CTextWorld world;
  test::computeDefaultColors(dynamic_cast<CDynamicPalette*>(tree.paletteObject));
  auto* list = dynamic_cast<CValueList*>(test::addInitialised(tree.ui, "ui:value-list-manual", "items", {}));
  CStringList values;
  for (int i = 0; i < 60; ++i) {
    if (i % 11 == 10)
      values.add(CString(CListTexts::kRuleLine));
    else
      values.add(CString((std::string(i % 7 == 6 ? "[N/A]" : "") + "Preset number " +
                          std::to_string(i) + " [B]bold[/B] tail")
                             .c_str()));
  }
  if (list) CError::free(list->setValues(values));
  auto* view = dynamic_cast<CTextView*>(tree.add(
      tree.main, "ui:textview", "list",
      {{"font-name", "shared::font.base"}, {"text-source", "ui.items"},
       {"text-source-single-value", "-1"}, {"is-paragraph-selectable", "true"},
       {"is-paragraph-hoverable", "true"}, {"selected-paragraph", "3"},
       {"disabled-paragraph-opacity", "0.33"}, {"text-alignment", "left"},
       {"text-color", "/Text"}, {"paragraph-select-color", "/Sel"},
       {"paragraph-select-text-color", "/SelText"}, {"paragraph-hover-color", "/Hover"},
       {"inner-border", "l3 r3"}, {"width", "530"}, {"height", "358"}}));
  if (!view) {
    state.SkipWithError("no text view");
    return;
  }
  tree.layoutAt(scale);
  view->getWrapper()->hoveredParagraph = 5;
  for (auto _ : state) test::paintCells(tree.main, 0, 0);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["lines"] = double(view->lineDrawCount);
}
BENCHMARK(BM_ListViewPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
