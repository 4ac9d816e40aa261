// Object model costs: path look-up, typed reads, attribute setting with references and
// a send with one direct listener.

#include <benchmark/benchmark.h>

#include "CError.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CStdEventBridge.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

CError* onTick(CObject*) {
  return nullptr;
}

void registerTypes() {
  static bool done = [] {
    CError::free(registerSystemTypes());
    static const CCreatorEntry table[] = {{"bench:listener", &CObject::create,
                                           [](CClassInfo* info) {
                                             CObject::registerHandlers(info);
                                             info->addHandler("on-tick", &onTick);
                                           }},
                                          {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(table));
    return true;
  }();
  (void)done;
}

CObject* child(CObject* parent, const char* tag, const char* name) {
  CObject* c = nullptr;
  CError::free(parent->addChild(&c, CString(tag), CString(name), false));
  return c;
}

// A root with 64 children of 8 grandchildren each.
CObject* makeTree() {
  registerTypes();
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  for (int i = 0; i < 64; ++i) {
    CObject* c = child(root, "core:object", "item");
    for (int j = 0; j < 8; ++j) child(c, "core:object", "leaf");
  }
  return root;
}

void BM_FindObjectPath(benchmark::State& state) {
  CObject* root = makeTree();
  const CString path("item#40.leaf#5");
  for (auto _ : state) benchmark::DoNotOptimize(root->findObject(path));
  root->destroy();
}
BENCHMARK(BM_FindObjectPath);

void BM_GetAttrIntCached(benchmark::State& state) {
  CObject* root = makeTree();
  for (int i = 0; i < 32; ++i)
    CError::free(root->setAttrInt(CString("attr-") + CString::fromInt(i), i, true));
  for (auto _ : state) benchmark::DoNotOptimize(root->getAttrInt("attr-17"));
  root->destroy();
}
BENCHMARK(BM_GetAttrIntCached);

void BM_SetAttrWithReferences(benchmark::State& state) {
  CObject* root = makeTree();
  CError::free(root->setAttr(CString("title"), CString("Surge"), true));
  CObject* leaf = root->findObject(CString("item#3.leaf#2"));
  const CString name("label"), text("{/^^ title?Untitled} {full-name}");
  for (auto _ : state) CError::free(leaf->setAttr(name, text, true));
  root->destroy();
}
BENCHMARK(BM_SetAttrWithReferences);

void BM_SendEventOneDirectListener(benchmark::State& state) {
  CObject* root = makeTree();
  CObject* bridge = child(root, "ui:ui-event-bridge", "ui");
  CObject* listener = child(bridge, "bench:listener", "l");
  listener->listenObject(CString("item"), CString("tick"), CString("on-tick"));
  CObject* sender = root->findChild(CString("item"));
  const CString tick("tick");
  for (auto _ : state) CError::free(sender->sendEvent(tick, false));
  root->destroy();
}
BENCHMARK(BM_SendEventOneDirectListener);

void BM_CreateAndDestroyChild(benchmark::State& state) {
  CObject* root = makeTree();
  for (auto _ : state) child(root, "core:object", "tmp")->destroy();
  root->destroy();
}
BENCHMARK(BM_CreateAndDestroyChild);

}  // namespace
BENCHMARK_MAIN();
