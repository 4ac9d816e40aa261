// Loading the editor's 36 fonts and image sets through the shared description's objects,
// as the first open of an editor does: every font object's faces (10 loads, "small" twice)
// and every image-set object's set, unpacked from the embedded resources.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "CAppData.h"
#include "CClassInfo.h"
#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CResourceReader.h"
#include "CZunMemAllocator.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;

namespace {

CObject* shared() {
  static CObject* const o = [] {
    ::setenv("ZUN_USER_LIBRARY_DIR", "/dev/null/zun-resource-bench", 1);
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    CEmbeddedResources::index(g_zunEmbeddedResources);
    CError::free(registerSystemTypes());
    CObject* s = poolNew<CObject>(nullptr);
    CObject::setSharedObject(s);
    CError::free(s->loadXMLData(CString("SharedData.xml"), true));
    return s;
  }();
  return o;
}

void BM_LoadEditorResources(benchmark::State& state) {
  CObject* s = shared();
  CObject* fonts = s->findChild(CString("font"));
  CObject* sets = s->findChild(CString("is"));
  if (!fonts || !sets) {
    state.SkipWithError("the description declares no fonts or image sets");
    return;
  }
  int64_t loaded = 0;
  for (auto _ : state) {
    for (CObject* f : fonts->getChildren())
      if (auto* font = dynamic_cast<CFontObject*>(f)) {
        CError::free(font->initChilds());
        loaded += font->getChildren().count();
      }
    for (CObject* o : sets->getChildren())
      if (auto* is = dynamic_cast<CImageSetObject*>(o)) {
        CAttrValue file;
        file.setLiteralString(is->getAttrString(CString("file")));
        CError::free(is->loadImageSet(file));
        ++loaded;
      }
  }
  state.counters["loads"] =
      benchmark::Counter(double(loaded) / double(state.iterations()));
}
BENCHMARK(BM_LoadEditorResources)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
