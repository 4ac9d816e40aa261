// Costs of the string operations that run most: short copies (inline, no allocation),
// appends through block growth, comparison and search, and the UTF-8 conversions.

#include <benchmark/benchmark.h>

#include <string>

#include "CString.h"
#include "CStringList.h"

using namespace zun;

static void BM_CopyShort(benchmark::State& state) {
  const CString source("attribute-name");
  for (auto _ : state) {
    CString copy(source);
    benchmark::DoNotOptimize(copy.narrowData());
  }
}
BENCHMARK(BM_CopyShort);

static void BM_StdStringCopyShort(benchmark::State& state) {
  const std::string source("attribute-name");
  for (auto _ : state) {
    std::string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StdStringCopyShort);

static void BM_AppendChars(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CString s;
    for (int i = 0; i < n; ++i) s.appendChar('x');
    benchmark::DoNotOptimize(s.narrowData());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendChars)->Arg(16)->Arg(256)->Arg(4096);

static void BM_CompareNarrow(benchmark::State& state) {
  const CString a("root.editor.knob-transient.label"), b("root.editor.knob-transient.value");
  for (auto _ : state) benchmark::DoNotOptimize(CString::compare(a, b));
}
BENCHMARK(BM_CompareNarrow);

static void BM_CompareMixedWidths(benchmark::State& state) {
  const CString a("root.editor.knob-transient.label");
  CString b(a);
  b.makeWide(b.length());
  for (auto _ : state) benchmark::DoNotOptimize(CString::compare(a, b));
}
BENCHMARK(BM_CompareMixedWidths);

static void BM_FindNarrow(benchmark::State& state) {
  const CString text(std::string(1000, 'a').append("needle").c_str());
  const CString needle("needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.find(needle, 0));
}
BENCHMARK(BM_FindNarrow);

static void BM_Utf8RoundTrip(benchmark::State& state) {
  std::u32string text;
  for (int i = 0; i < 1024; ++i)
    text.push_back(static_cast<char32_t>(i % 3 == 0 ? 0x20AC : 'a' + i % 26));
  const CString wide(reinterpret_cast<const uint32_t*>(text.c_str()));
  for (auto _ : state) {
    const CByteBuffer utf8 = wide.toUTF8();
    CString back;
    back.setUTF8(utf8.data(), static_cast<int32_t>(utf8.size() - 1));
    benchmark::DoNotOptimize(back.length());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Utf8RoundTrip);

static void BM_Split(benchmark::State& state) {
  const CString path("root.editor.panel.group.knob.label.caption");
  CStringList pieces;
  for (auto _ : state) {
    path.split(pieces, '.', true, true);
    benchmark::DoNotOptimize(pieces.count());
  }
}
BENCHMARK(BM_Split);

BENCHMARK_MAIN();
