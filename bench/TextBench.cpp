// The text engine at window scales 1 and 2: the full layout of a 1000-paragraph, 400 KB
// marked-up text wrapped at 400 px, the relayout after one paragraph changed, and one
// character typed into a 5000-character paragraph (layout of that paragraph, caret and
// repaint bookkeeping included).

#include <benchmark/benchmark.h>

#include <string>

#include "CTextWrapper.h"
#include "TextFuzzWorld.h"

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

}  // namespace

BENCHMARK_MAIN();
