// Layout of a 400-view tree (docked panels, rows of 20 inline views, a scrolled list of
// 100): the first layout, one leaf's compact width changed, and a window resize, each in
// microseconds per pass with its ratio to the first layout.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "CError.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CViewBasePlacement.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

class CBenchView : public CViewBasePlacement {
public:
  static CObject* create() { return poolNew<CBenchView>(); }
  CError* onViewShown(const CViewRect&, CViewBasePlacement*) override { return nullptr; }
  CError* updateMouseHover() override { return nullptr; }
};

struct CTree {
  CObject* shared = nullptr;
  CObject* root = nullptr;
  CBenchView* main = nullptr;
  CBenchView* leaf = nullptr;
  int views = 0;

  CBenchView* add(CObject* parent, const char* name,
                  std::initializer_list<std::pair<const char*, const char*>> attrs) {
    CObject* o = nullptr;
    CError::free(parent->addChild(&o, CString("bench:view"), CString(name), false));
    for (const auto& [k, v] : attrs) CError::free(o->setAttr(CString(k), CString(v), false));
    CError::free(o->init());
    CError::free(o->initAttrs());
    CError::free(o->initChilds());
    ++views;
    return static_cast<CBenchView*>(o);
  }
  void row(CObject* parent, int count, bool newRow) {
    for (int i = 0; i < count; ++i)
      add(parent, "cell", {{"placement", "inline"}, {"width", "18"}, {"height", "12"},
                           {"outer-border", "R2"},
                           {"is-new-inline-row", newRow && i == 0 ? "true" : "false"}});
  }

  CTree() {
    static bool registered = [] {
      CError::free(registerSystemTypes());
      static const CCreatorEntry kTypes[] = {
          {"bench:view", &CBenchView::create, &CViewBasePlacement::registerHandlers},
          {"", nullptr, nullptr}};
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)registered;
    shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
    CObject::setSharedObject(shared);
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* ui = nullptr;
    CObject* data = nullptr;
    CError::free(root->addChild(&ui, CString("core:object"), CString("ui"), false));
    CError::free(ui->addChild(&data, CString("ui:window-shared-data"),
                              CString("window-shared-data"), false));
    main = add(root, "main", {{"is-root-view", "true"}, {"width", "800"}, {"height", "600"}});
    CBenchView* header = add(main, "header", {{"placement", "top"}, {"width", "full-simple"},
                                              {"height", "compact"}, {"inner-border", "4"}});
    row(header, 20, false);
    CBenchView* footer = add(main, "footer", {{"placement", "bottom"}, {"width", "full-simple"},
                                              {"height", "20"}});
    row(footer, 5, false);
    CBenchView* side = add(main, "side", {{"placement", "left"}, {"width", "compact"},
                                          {"height", "full-simple"}, {"inner-border", "4"}});
    for (int r = 0; r < 5; ++r) row(side, 20, true);
    CBenchView* list = add(main, "list", {{"placement", "right"}, {"width", "200"},
                                          {"height", "full-simple"}, {"is-scrollable", "true"},
                                          {"scroller-width", "10"}, {"ratio-y", "0.2"},
                                          {"offset-y", "0.3"}});
    for (int i = 0; i < 100; ++i)
      add(list, "item", {{"placement", "top"}, {"width", "full-simple"}, {"height", "24"}});
    add(list, "strip", {{"placement", "scroller-v"}, {"width", "10"}, {"height", "full-simple"}});
    CBenchView* content = add(main, "content", {{"placement", "full"}, {"width", "full-simple"},
                                                {"height", "full-simple"}, {"inner-border", "6"}});
    for (int p = 0; p < 8; ++p) {
      CBenchView* panel = add(content, "panel", {{"placement", "top"}, {"width", "full-simple"},
                                                 {"height", "compact"}, {"inline-alignment-h", "center"}});
      row(panel, p == 3 ? 19 : 20, false);
      if (p == 3)
        leaf = add(panel, "leaf", {{"placement", "inline"}, {"width", "compact"},
                                   {"height", "12"}, {"compact-width", "20"}});
    }
  }
  ~CTree() {
    root->destroy();
    shared->destroy();
    CObject::setSharedObject(nullptr);
  }
};

double microseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

void BM_LayoutPasses(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double first = 0, leafPass = 0, resize = 0;
  int views = 0;
  for (auto _ : state) {
    constexpr int kTrees = 5, kLeafPasses = 200, kResizes = 40;
    for (int t = 0; t < kTrees; ++t) {
      CTree tree;
      views = tree.views;
      const auto start = Clock::now();
      CError::free(tree.main->ensureLayout());
      first += microseconds(Clock::now() - start) / kTrees;
      if (t) continue;
      const auto leafStart = Clock::now();
      for (int i = 0; i < kLeafPasses; ++i) {
        CError::free(tree.leaf->setAttr(CString("compact-width"), CString(i & 1 ? "20" : "26"), true));
        CError::free(tree.main->ensureLayout());
      }
      leafPass = microseconds(Clock::now() - leafStart) / kLeafPasses;
      const auto resizeStart = Clock::now();
      for (int i = 0; i < kResizes; ++i) {
        CError::free(tree.main->setAttr(CString("width"), CString(i & 1 ? "800" : "960"), true));
        CError::free(tree.main->ensureLayout());
      }
      resize = microseconds(Clock::now() - resizeStart) / kResizes;
    }
  }
  state.counters["views"] = views;
  state.counters["first_us"] = first;
  state.counters["leaf_us"] = leafPass;
  state.counters["leaf_ratio"] = leafPass / first;
  state.counters["resize_us"] = resize;
  state.counters["resize_ratio"] = resize / first;
}
BENCHMARK(BM_LayoutPasses)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
