// The colour scheme's start-up, side by side: a palette of 155 colours (gradients of one to
// four positions, some hoverable) started without a cache, where every ramp is computed,
// and started from the cache the first start wrote, where nothing is; the ratio is what the
// cache buys. Then one colour edit through to the bytes of the parameter write (the
// colour's recompute and the whole scheme serialised; the bridge's send is not part of it).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CClassInfo.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CNotifyServer.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"

using namespace zun;

namespace {

constexpr int kColours = 155;

void setUp() {
  static const bool done = [] {
    CError::free(CTypeRegistry::registerSystemTypes());
    CObject::setSharedObject(poolNew<CObject>(poolNew<CNotifyServer>()));
    return true;
  }();
  (void)done;
}

CObject* child(CObject* parent, const char* type, const std::string& name,
               std::initializer_list<std::pair<const char*, std::string>> attrs) {
  CObject* c = nullptr;
  CError* e = parent->addChild(&c, CString(type), CString(name.c_str()), false);
  for (const auto& [k, v] : attrs)
    if (!e) e = c->setAttr(CString(k), CString(v.c_str()), false);
  if (!e) e = c->init();
  if (!e) e = c->initAttrs();
  if (!e) e = c->initChilds();
  if (e) std::abort();
  c->setPhase(4);
  return c;
}

const CByteBuffer& resetData() {
  static const CByteBuffer bytes = [] {
    CWriteSeqBuffer out;
    CError::free(CStreamFields::writeU32(out, 1));
    CError::free(out.writeString(CString()));
    CByteBuffer b;
    out.copyTo(b);
    return b;
  }();
  return bytes;
}

struct Scheme {
  CObject* root = nullptr;
  CDynamicPalette* palette = nullptr;

  explicit Scheme(const CByteBuffer* cache) {
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* ui = child(root, "core:object", "ui", {});
    CObject* o = nullptr;
    if (ui->addChild(&o, CString("ui:dynamic-palette"), CString("palette"), false))
      std::abort();
    palette = static_cast<CDynamicPalette*>(o);
    CError* e = palette->setAttr(CString("color-list"), CString("ui.palette.list"), false);
    if (!e) e = palette->init();
    if (!e) e = palette->initAttrs();
    if (e) std::abort();
    if (cache) CError::free(palette->loadCacheData(*cache));
    child(palette, "ui:value-list-manual", "list", {});
    for (int i = 0; i < kColours; ++i) {
      char tone[8];
      std::snprintf(tone, sizeof tone, "%06x", (i * 0x10305) & 0xFFFFFF);
      child(palette, "ui:dynamic-color", "Colour" + std::to_string(i),
            {{"palette", "ui.palette"}, {"editable-features", i % 3 ? "tcbo" : ""},
             {"gradient-size", std::to_string(1 + i % 4)}, {"is-hoverable", i % 5 ? "false" : "true"},
             {"hover-brightness", "6"}, {"tone", tone}, {"tone2", "000000"},
             {"brightness", std::to_string(i % 7)}, {"contrast", "0.5"}, {"opacity", "1"}});
    }
    if (palette->initChilds()) std::abort();
    palette->setPhase(4);
    if (palette->applyParamData(resetData())) std::abort();
  }
  ~Scheme() { root->destroy(); }
};

CByteBuffer cacheOfFirstStart() {
  Scheme s(nullptr);
  CWriteSeqBuffer out;
  s.palette->writeCache(out);
  CByteBuffer b;
  out.copyTo(b);
  return b;
}

void BM_PaletteStartWithoutCache(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    Scheme s(nullptr);
    benchmark::DoNotOptimize(s.palette);
  }
  state.counters["colours"] = kColours;
}
BENCHMARK(BM_PaletteStartWithoutCache)->Unit(benchmark::kMillisecond);

void BM_PaletteStartFromCache(benchmark::State& state) {
  setUp();
  const CByteBuffer cache = cacheOfFirstStart();
  for (auto _ : state) {
    Scheme s(&cache);
    benchmark::DoNotOptimize(s.palette);
  }
  state.counters["cache_bytes"] = double(cache.size());
}
BENCHMARK(BM_PaletteStartFromCache)->Unit(benchmark::kMillisecond);

void BM_PaletteEditToParameterBytes(benchmark::State& state) {
  setUp();
  Scheme s(nullptr);
  auto* colour = static_cast<CDynamicColor*>(s.palette->colors().find(CString("Colour1"))->value);
  double b = 0.0;
  size_t bytes = 0;
  for (auto _ : state) {
    b = b > 20.0 ? 0.0 : b + 1.0;
    if (colour->setAttrDouble(CString("brightness"), b, true)) std::abort();
    CWriteSeqBuffer out;
    if (s.palette->writeColorParams(out)) std::abort();
    bytes = out.getSize();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["param_bytes"] = double(bytes);
}
BENCHMARK(BM_PaletteEditToParameterBytes);

}  // namespace

BENCHMARK_MAIN();
