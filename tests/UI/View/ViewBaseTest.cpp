// The view class: links to the window and the sector map, pixel regions from layout
// rectangles, the events a view sends, hover, the gradient pulse.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AppKit.h"
#include "CClassRegistration.h"
#include "CIntervalTimer.h"
#include "CKeyFocusHolder.h"
#include "CNotifyServer.h"
#include "ClockNsec.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CViewColorTable.h"
#include "CWindowCloser.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "support/ViewTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> list;
  return list;
}

// "test:window": a renderer that notes the events views run on it, and a listener that
// notes the events views send.
class CRecordingWindow : public CWindowRenderer {
public:
  static CObject* create() { return poolNew<CRecordingWindow>(); }
  static void registerHandlers(CClassInfo* info) {
    CWindowRenderer::registerHandlers(info);
    CClassRegistration<CRecordingWindow, kUnlocatedPath, CRegErrors::kPassed> r(info);
    r.handler<&CRecordingWindow::noteViewReady>("view-ready");
    r.handler<&CRecordingWindow::noteViewAreaUpdate>("view-area-update");
    r.handler<&CRecordingWindow::noteUpdateScroller>("update-scroller");
    r.handler<&CRecordingWindow::noteTick>("tick");
  }
  CError* noteViewReady() { return note("view-ready"); }
  CError* noteViewAreaUpdate() { return note("view-area-update"); }
  CError* noteUpdateScroller() { return note("update-scroller"); }
  CError* noteTick() { return note("tick"); }
  CError* onContentReady() override { return note("content-ready"); }
  CError* onUpdateWindowBounds(CAttrMap&) override { return note("update-window-bounds"); }
  static CError* note(const char* what) {
    journal().push_back(what);
    return nullptr;
  }
};

class ViewBase : public testing::Test {
protected:
  void SetUp() override {
    static const bool registered = [] {
      ensureViewTypes();
      static const CCreatorEntry kTypes[] = {
          {"test:window", &CRecordingWindow::create, &CRecordingWindow::registerHandlers},
          {"", nullptr, nullptr}};
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)registered;
    journal().clear();
    shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
    CObject::setSharedObject(shared);
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    // Under an event bridge, so sent events reach their listeners.
    CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    CObject* o = nullptr;
    CError::free(ui->addChild(&o, CString("ui:window-shared-data"), CString("window-shared-data"),
                              false));
    data = static_cast<CWindowSharedData*>(o);
    palette = addTestPalette(ui);
    CError::free(ui->addChild(&window, CString("test:window"), CString("win"), false));
  }
  void TearDown() override {
    root->destroy();
    shared->destroy();
    CObject::setSharedObject(nullptr);
  }
  // Creates and initialises a view; returns the first error line in *error when given.
  CView* add(CObject* parent, const char* type, const char* name, CAttrList attrs,
             std::string* error = nullptr) {
    return dynamic_cast<CView*>(addInitialised(parent, type, name, attrs, error));
  }
  CView* makeRoot(const char* w = "400", const char* h = "300") {
    return add(ui, "ui:view", "main",
               {{"is-root-view", "true"}, {"width", w}, {"height", h}, {"window", "ui.win"}});
  }
  void listen(CObject* sender, const char* event) {
    window->listenObject(sender->getFullName(), CString(event), CString(event));
  }
  int count(const char* what) {
    return int(std::count(journal().begin(), journal().end(), std::string(what)));
  }

  CObject* shared = nullptr;
  CObject* root = nullptr;
  CObject* ui = nullptr;
  CObject* window = nullptr;
  CWindowSharedData* data = nullptr;
  CTestPalette* palette = nullptr;
};

TEST_F(ViewBase, InitFailures) {
  CView* main = makeRoot();
  ASSERT_NE(main, nullptr);
  EXPECT_NE(main->sectorMap, nullptr);
  EXPECT_EQ(main->rootCView, main);
  EXPECT_EQ(main->regionCount(), 2);
  std::string error;
  // A placement view that is not a view class in between.
  CTestView* plain = nullptr;
  {
    CObject* o = nullptr;
    CError::free(main->addChild(&o, CString("test:view"), CString("plain"), false));
    for (CError* e : {o->init(), o->initAttrs(), o->initChilds()}) CError::free(e);
    plain = static_cast<CTestView*>(o);
  }
  add(plain, "ui:view", "orphan", {}, &error);
  EXPECT_EQ(error, "Unable to find sector map.");
  add(main, "ui:view", "s1", {{"shared-color", "ui.nothing"}}, &error);
  EXPECT_EQ(error, "Unable to find shared color.");
  add(main, "ui:view", "s2", {{"shared-color", "ui.win"}}, &error);
  EXPECT_EQ(error, "Unable to find shared color.");
  CView* good = add(main, "ui:view", "s3", {{"shared-color", "ui.main"}}, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(good->parentCView, main);
  EXPECT_EQ(good->getSectorMap(), main->sectorMap);
  EXPECT_EQ(good->getWindow(), window);
}

TEST_F(ViewBase, ColorSlotNames) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {{"a||b", {"a", "b"}}, {".", {""}}, {"", {}}, {"|x|.|", {"x", ""}}};
  for (const Case& k : cases) {
    CStringList out;
    CView::parseColorSlots(CString(k.text), out);
    std::vector<std::string> names;
    for (int32_t i = 0; i < out.count(); ++i) names.push_back(str(*out[i]));
    EXPECT_EQ(names, k.names) << k.text;
  }
}

TEST_F(ViewBase, RectToPixels) {
  struct Case {
    double edge;
    int32_t pixel;
  } cases[] = {{0.497, 1}, {0.49, 0}, {-0.5, -1}, {0.5, 1}, {2.49, 2}, {2.4962, 3}, {-1.503, -2}};
  for (const Case& k : cases) {
    const CRect32 r = CView::rectToPixels(CViewRect{k.edge, k.edge, 10.0 - k.edge, 5.0 - k.edge});
    EXPECT_EQ(r.x, k.pixel) << k.edge;
    EXPECT_EQ(r.y, k.pixel) << k.edge;
    EXPECT_EQ(r.width, 10 - k.pixel) << k.edge;
    EXPECT_EQ(r.height, 5 - k.pixel) << k.edge;
  }
}

TEST_F(ViewBase, ReadyEventsChildrenFirstAndContentReadyOnce) {
  // Listeners subscribe by name before the views exist.
  for (const char* path : {"ui.main", "ui.main.a", "ui.main.a.b"})
    window->listenObject(CString(path), CString("view-ready"), CString("view-ready"));
  CObject* main = nullptr;
  CError::free(ui->addChild(&main, CString("ui:view"), CString("main"), false));
  for (auto [k, v] : {std::pair{"is-root-view", "true"}, {"width", "300"}, {"height", "200"},
                      {"window", "ui.win"}})
    CError::free(main->setAttr(CString(k), CString(v), false));
  ASSERT_EQ(takeMessage(main->init()), "");
  ASSERT_EQ(takeMessage(main->initAttrs()), "");
  CView* a = add(main, "ui:view", "a", {{"placement", "top"}, {"height", "50"}});
  add(a, "ui:view", "b", {{"placement", "left"}, {"width", "20"}});
  // Each view reports ready at the end of its own initChilds: children first.
  EXPECT_EQ(journal(), (std::vector<std::string>{"view-ready", "view-ready"}));
  ASSERT_EQ(takeMessage(main->initChilds()), "");
  EXPECT_EQ(journal(), (std::vector<std::string>{"view-ready", "view-ready", "update-window-bounds",
                                                 "content-ready", "view-ready"}));
}

TEST_F(ViewBase, ViewAreaUpdates) {
  CView* main = makeRoot();
  CView* v = add(main, "ui:view", "v", {{"placement", "top"}, {"height", "40"}});
  CView* s = add(main, "ui:view", "s",
                 {{"placement", "top"}, {"height", "40"}, {"is-scrollable", "true"}});
  for (CView* x : {v, s}) {
    ASSERT_EQ(takeMessage(x->runEvent(CString("request-view-area-updates"))), "");
    window->listenObject(x->getFullName(), CString("view-area-update"),
                         CString("view-area-update"));
    window->listenObject(x->getFullName(), CString("update-scroller"), CString("update-scroller"));
  }
  journal().clear();
  const CViewRect total{10.3, 20.6, 100.2, 30.7}, clip{10.3, 20.6, 50.0, 30.7};
  for (CView* x : {v, s}) {
    ASSERT_EQ(takeMessage(x->handleViewAreaUpdate(total, clip)), "");
    ASSERT_EQ(takeMessage(x->handleViewAreaUpdate(total, clip)), "");
  }
  // Changed once each; the scrollable view tells its scroller every time.
  EXPECT_EQ(count("view-area-update"), 2);
  EXPECT_EQ(count("update-scroller"), 2);
  const CViewRegion* r0 = v->getRegion(0);
  const CViewRegion* r1 = v->getRegion(1);
  EXPECT_EQ((std::vector<int32_t>{r0->rect.x, r0->rect.y, r0->rect.width, r0->rect.height}),
            (std::vector<int32_t>{10, 21, 50, 30}));
  EXPECT_EQ((std::vector<int32_t>{r1->rect.x, r1->rect.width, r1->clippedRect.width}),
            (std::vector<int32_t>{10, 101, 50}));
  EXPECT_EQ(r1->hasOpaqueRect, 0u);
  // An opaque border makes region 1 carry {floor x, floor y, ceil w, ceil h}.
  EXPECT_EQ(CViewTree::set(v, "opaque-border", "2"), "");
  ASSERT_EQ(takeMessage(v->handleViewAreaUpdate(total, clip)), "");
  ASSERT_EQ(r1->hasOpaqueRect, 1u);
  const CViewRect o = [&] {
    CViewRect r = total;
    v->getArea()->applyOpaqueBorder(r);
    return r;
  }();
  const double ox = std::max(o.x, clip.x), oy = std::max(o.y, clip.y);
  const double ow = std::min(o.x + o.width, clip.x + clip.width) - ox;
  const double oh = std::min(o.y + o.height, clip.y + clip.height) - oy;
  EXPECT_EQ((std::vector<int32_t>{r1->opaqueRect.x, r1->opaqueRect.y, r1->opaqueRect.width,
                                  r1->opaqueRect.height}),
            (std::vector<int32_t>{int32_t(std::floor(ox)), int32_t(std::floor(oy)),
                                  int32_t(std::ceil(ow)), int32_t(std::ceil(oh))}));
}

TEST_F(ViewBase, AutoScrollRatios) {
  CView* main = makeRoot();
  CView* s = add(main, "ui:view", "s",
                 {{"placement", "top"}, {"width", "100"}, {"height", "40"},
                  {"is-scrollable", "true"}, {"is-auto-ratio-x", "true"},
                  {"compact-width", "250"}, {"offset-x", "0.7"}});
  ASSERT_EQ(takeMessage(main->ensureLayout()), "");
  SCOPED_TRACE(testing::Message() << "clip " << s->getArea()->clipRect.width << " compact "
                                  << s->getArea()->var(CViewArea::kCompactWidth));
  EXPECT_NEAR(s->getAttrDouble("ratio-x"), 0.4, 1e-12);
  EXPECT_NEAR(s->getAttrDouble("offset-x"), 0.6, 1e-12);
  struct Case {
    const char* compact;
    double ratio;
  } cases[] = {{"100.5", 1.0}, {"0.5", 1.0}, {"125", 0.8}};  // 100 / 100.5 = 0.995
  for (const Case& k : cases) {
    EXPECT_EQ(CViewTree::set(s, "compact-width", k.compact), "");
    ASSERT_EQ(takeMessage(main->ensureLayout()), "");
    ASSERT_EQ(takeMessage(s->handleViewAreaUpdate(s->getArea()->totalRect, s->getArea()->clipRect)), "");
    EXPECT_NEAR(s->getAttrDouble("ratio-x"), k.ratio, 1e-12) << k.compact;
  }
}

TEST_F(ViewBase, GradientPulseReachesDescendants) {
  EXPECT_NEAR(CView::gradientPhaseAt(0.0), 0.0, 1e-15);
  EXPECT_NEAR(CView::gradientPhaseAt(M_PI * M_PI / 20), 1.0, 1e-15);
  EXPECT_NEAR(CView::gradientPhaseAt(M_PI * M_PI / 10), 0.0, 1e-15);
  CView* main = makeRoot();
  CView* a = add(main, "ui:view", "a", {{"placement", "top"}, {"height", "50"}});
  CView* b = add(a, "ui:view", "b", {{"placement", "top"}, {"height", "10"}});
  data->frameTime = 100.0;
  EXPECT_EQ(CViewTree::set(a, "is-gradient-animated", "true"), "");
  EXPECT_TRUE(b->gradientAnimated);
  EXPECT_EQ(b->gradientStart, 100.0);
  data->frameTime = 100.0 + M_PI * M_PI / 20;
  ASSERT_EQ(takeMessage(b->onGradientTimer()), "");
  EXPECT_NEAR(b->colorTable->gradientPhase, 1.0, 1e-12);
  EXPECT_EQ(CViewTree::set(a, "is-gradient-animated", "false"), "");
  EXPECT_FALSE(b->gradientAnimated);
  ASSERT_EQ(takeMessage(b->onGradientTimer()), "");
  EXPECT_EQ(b->colorTable->gradientPhase, 0.0);
}

// The gradient pulse and the state transitions both step on the window's "render": one
// subscription serves both, and it stays while either still runs.
TEST_F(ViewBase, GradientAndTransitionsShareTheFrames) {
  CView* main = makeRoot();
  CView* v = add(main, "ui:view", "v", {{"placement", "top"}, {"height", "20"}, {"opacity", "1"},
                                        {"duration", "1"}});
  addViewState(v, {{"state-name", "dim"}, {"state-attrs", "opacity"}, {"opacity", "0.2"},
                   {"duration", "1"}});
  auto frame = [&](double t) {
    data->frameTime = t;
    ASSERT_EQ(takeMessage(static_cast<CWindowRenderer*>(window)->sendRender()), "");
  };
  auto listening = [&] {
    const auto* events = v->subscriptions().find(window->getFullName());
    return events && events->value.find(CString("render")) != nullptr;
  };
  data->frameTime = 10.0;
  EXPECT_EQ(CViewTree::set(v, "is-gradient-animated", "true"), "");
  ASSERT_EQ(takeMessage(v->setState(CString("dim"), false)), "");
  frame(10.5);
  EXPECT_GT(v->opacity, 0.2);
  EXPECT_LT(v->opacity, 1.0);
  EXPECT_NEAR(v->colorTable->gradientPhase, CView::gradientPhaseAt(0.5), 1e-12);
  frame(12.0);  // the transition ends
  EXPECT_DOUBLE_EQ(v->opacity, 0.2);
  frame(12.3);  // the pulse goes on
  EXPECT_TRUE(listening());
  EXPECT_NEAR(v->colorTable->gradientPhase, CView::gradientPhaseAt(2.3), 1e-12);
  EXPECT_EQ(CViewTree::set(v, "is-gradient-animated", "false"), "");
  frame(12.4);
  EXPECT_EQ(v->colorTable->gradientPhase, 0.0);
  EXPECT_FALSE(listening());
  // A transition alone subscribes again, and the pulse off leaves it running.
  ASSERT_EQ(takeMessage(v->unsetState(CString("dim"), false)), "");
  EXPECT_TRUE(listening());
  frame(12.9);
  EXPECT_GT(v->opacity, 0.2);
  EXPECT_LT(v->opacity, 1.0);
  frame(14.0);
  EXPECT_DOUBLE_EQ(v->opacity, 1.0);
  EXPECT_FALSE(listening());
}

TEST_F(ViewBase, HoverFollowsTheMouseAndDisabling) {
  CView* main = makeRoot();
  CView* v = add(main, "ui:view", "v", {{"placement", "top"}, {"height", "50"}, {"has-view-states", "true"}});
  ASSERT_NE(v->getStateData(), nullptr);
  ASSERT_EQ(takeMessage(v->runEvent(CString("mouse-enter"))), "");
  EXPECT_NE(v->getStateData()->activeStates.find(CString("hover")), nullptr);
  ASSERT_EQ(takeMessage(v->runEvent(CString("mouse-exit"))), "");
  EXPECT_EQ(v->getStateData()->activeStates.find(CString("hover")), nullptr);
  ASSERT_EQ(takeMessage(v->runEvent(CString("mouse-enter"))), "");
  EXPECT_EQ(CViewTree::set(v, "is-disabled", "true"), "");
  EXPECT_EQ(v->getStateData()->activeStates.find(CString("hover")), nullptr);
  // Not a boolean: clears the flag.
  EXPECT_EQ(CViewTree::set(v, "is-click-through", "true"), "");
  EXPECT_TRUE(v->clickThrough);
  EXPECT_EQ(CViewTree::set(v, "is-click-through", "maybe"), "");
  EXPECT_FALSE(v->clickThrough);
  EXPECT_EQ(takeMessage(v->releaseKeyFocus()), "");
}

// Interval timers tick on the window's frames, on the test clock.
TEST_F(ViewBase, IntervalTimerTicksOnFrames) {
  CaptureConsole console;
  CView* main = makeRoot();
  clock_nsec_override_begin(1000000000u);
  struct Case {
    const char* interval;
    std::vector<int> frames;
  } cases[] = {{"0.31", {13, 26, 39}}, {"0", {}}, {"x", {}}};
  for (const Case& k : cases) {
    CObject* timer = nullptr;
    CError::free(main->addChild(&timer, CString("ui:interval-timer"), CString("t"), false));
    CError::free(timer->setAttr(CString("interval"), CString(k.interval), false));
    for (CError* e : {timer->init(), timer->initAttrs(), timer->initChilds()})
      EXPECT_EQ(takeMessage(e), "");
    window->listenObject(timer->getFullName(), CString("tick"), CString("tick"));
    std::vector<int> ticked;
    for (int frame = 1; frame <= 40; ++frame) {
      clock_nsec_override_advance(0.025);
      journal().clear();
      ASSERT_EQ(takeMessage(static_cast<CWindowRenderer*>(window)->sendRender()), "");
      if (count("tick") == 1) ticked.push_back(frame);
    }
    std::vector<int> expected = k.frames;
    if (expected.empty())  // no interval: every frame
      for (int frame = 1; frame <= 40; ++frame) expected.push_back(frame);
    EXPECT_EQ(ticked, expected) << k.interval;
    timer->destroy();
  }
  // The frame time follows the same clock.
  data->updateTime();
  const double before = data->frameTime;
  clock_nsec_override_advance(0.5);
  data->updateTime();
  EXPECT_NEAR(data->frameTime - before, 0.5, 1e-9);
  clock_nsec_override_end();
  EXPECT_TRUE(console.lines.empty());

  // Below no view: silent; below a view without a window: logged.
  CObject* loose = nullptr;
  CError::free(ui->addChild(&loose, CString("ui:interval-timer"), CString("loose"), false));
  EXPECT_EQ(takeMessage(loose->initChilds()), "");
  EXPECT_TRUE(console.lines.empty());
  CError::free(main->setAttr(CString("window"), CString(""), true));
  CObject* lost = nullptr;
  CError::free(main->addChild(&lost, CString("ui:interval-timer"), CString("lost"), false));
  EXPECT_EQ(takeMessage(lost->initChilds()), "");
  EXPECT_EQ(console.lines,
            std::vector<std::string>{"No parent CView for the interval timer! // ui.main.lost"});
}

// Commands bound to a view's events.
class ViewCommands : public ViewBase {
protected:
  CObject* command(CObject* parent, const char* name, CAttrList attrs) {
    CObject* o = nullptr;
    CError::free(parent->addChild(&o, CString("ui:view-command"), CString(name), false));
    for (const auto& [key, value] : attrs) CError::free(o->setAttr(CString(key), CString(value), false));
    lastInit = takeMessage(o->init());
    return o;
  }
  std::string run(CView* v, const char* event) {
    return takeMessage(v->runCommand(CString(event), nullptr));
  }
  std::string lastInit;
};

TEST_F(ViewCommands, ActionsTargetsAndOrder) {
  CaptureConsole console;
  CView* main = makeRoot();
  CView* v = add(main, "ui:view", "v", {{"placement", "top"}, {"height", "20"}});
  command(v, "c1", {{"on-event", "go"}, {"run-event", "close-window"}});
  command(v, "c2", {{"on-event", "go"}, {"set-attr", "hint"}, {"set-attr-value", "first"}});
  command(v, "c3", {{"on-event", "go"}, {"toggle-attr", "flag"}});
  command(v, "c4", {{"on-event", "go"}, {"set-state", "on"}});  // no state target
  journal().clear();
  EXPECT_EQ(run(v, "go"), "");
  EXPECT_EQ(str(v->getAttrString(CString("hint"))), "first");
  EXPECT_EQ(v->getAttrInt("flag"), 1);  // absent attribute: written as 1
  EXPECT_EQ(v->getStateData()->activeStates.count(), 0);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(run(v, "go"), "");
  EXPECT_EQ(v->getAttrInt("flag"), 0);
  EXPECT_EQ(run(v, "nothing-bound"), "");

  // A missing target is logged and skipped; a wrong parameter child fails even then.
  command(v, "m", {{"on-event", "miss"}, {"run-event", "x"}, {"run-event-target", "ui.none"}});
  EXPECT_EQ(run(v, "miss"), "");
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Target not found: 'ui.none' (command miss) // ui.main.v");
  CObject* params = nullptr;
  CError::free(v->addChild(&params, CString("core:object"), CString("params"), false));
  CObject* bad = nullptr;
  CError::free(params->addChild(&bad, CString("core:object"), CString("p"), false));
  command(v, "p", {{"on-event", "params"}, {"run-event", "x"}, {"run-event-target", "ui.none"},
                   {"run-event-params", "ui.main.v.params"}});
  EXPECT_EQ(run(v, "params"), "Unexpected tag 'core:object', expected <param>.");

  // The first failure stops the list: the later command does not run.
  command(v, "f1", {{"on-event", "fail"}, {"run-event", "no-such-event"}, {"run-event-target", "."}});
  command(v, "f2", {{"on-event", "fail"}, {"set-attr", "hint"}, {"set-attr-value", "second"}});
  EXPECT_EQ(run(v, "fail"), "Unknown event 'no-such-event'.");
  EXPECT_EQ(str(v->getAttrString(CString("hint"))), "first");

  // Run-event with parameters and forwarded keys reaches the target.
  CObject* good = nullptr;
  CError::free(v->addChild(&good, CString("core:object"), CString("good"), false));
  CObject* param = nullptr;
  CError::free(good->addChild(&param, CString("ui:param-data"), CString("p"), false));
  CError::free(param->setAttr(CString("attr"), CString("state"), false));
  CError::free(param->setAttr(CString("value"), CString("lit"), false));
  command(v, "r", {{"on-event", "run"}, {"run-event", "set-state"}, {"run-event-target", "ui.main.v"},
                   {"run-event-params", "ui.main.v.good"}});
  EXPECT_EQ(run(v, "run"), "");
  EXPECT_NE(v->getStateData()->activeStates.find(CString("lit")), nullptr);

  CObject* stray = command(ui, "stray", {{"on-event", "x"}});
  (void)stray;
  EXPECT_EQ(lastInit, "Parent object is not a view.");
}

TEST_F(ViewCommands, ConditionsWaitForMorphs) {
  CView* main = makeRoot();
  CView* v = add(main, "ui:view", "v", {{"placement", "top"}, {"height", "20"}, {"color-state", "n"}});
  addViewState(v, {{"state-name", "on"}, {"state-attrs", "color-state"}, {"color-state", "_on"},
                   {"morph-duration", "1"}});
  command(v, "c", {{"on-event", "go"}, {"condition-state-set", "on"}, {"set-attr", "hint"},
                   {"set-attr-value", "ran"}, {"state-target", "."}});
  command(v, "u", {{"on-event", "go"}, {"condition-state-unset", "on"}, {"toggle-state", "on"},
                   {"state-target", "."}});
  data->frameTime = 10.0;
  EXPECT_EQ(run(v, "go"), "");  // "on" is not active: the second command sets it
  EXPECT_TRUE(v->getStateData()->isMorphing);
  EXPECT_EQ(run(v, "go"), "");  // active, but the morph runs
  EXPECT_EQ(str(v->getAttrString(CString("hint"))), "");
  data->frameTime = 11.5;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  ASSERT_FALSE(v->getStateData()->isMorphing);
  EXPECT_EQ(run(v, "go"), "");
  EXPECT_EQ(str(v->getAttrString(CString("hint"))), "ran");
}

// "test:rec-view": a view that notes the focus and hover events it gets.
class CRecView : public CView {
public:
  static CObject* create() { return poolNew<CRecView>(); }
  CError* note(const char* what) {
    journal().push_back(str(getName()) + ":" + what);
    if (hook) {
      auto h = hook;
      hook = nullptr;
      h();
    }
    return failWith.empty() || failWith != what
               ? nullptr
               : CError::make(nullptr, CString("t"), 1, CString(), CString("handler failed"));
  }
  CError* onBlur() override { return note("blur"); }
  CError* onFocus(CAttrMap& d) override {
    return note(d.find("is-tab")->value.getInt() ? "focus-tab" : "focus");
  }
  CError* onMouseEnter() override { return note("enter"); }
  CError* onMouseExit() override { return note("exit"); }
  CError* onMouseEnterTop() override { return note("enter-top"); }
  CError* onMouseExitTop() override { return note("exit-top"); }
  CError* onMouseTopExit() override { return note("top-exit"); }
  std::function<void()> hook;
  std::string failWith;
};

class FocusAndHover : public ViewBase {
protected:
  void SetUp() override {
    ViewBase::SetUp();
    static const bool registered = [] {
      static const CCreatorEntry kTypes[] = {
          {"test:rec-view", &CRecView::create, &CView::registerHandlers}, {"", nullptr, nullptr}};
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)registered;
    main = makeRoot();
    data->windows.add(window->getFullName());
    static_cast<CWindowRenderer*>(window)->rootViewPath = main->getFullName();
    a = rec(main, "a", {{"placement", "top"}, {"height", "50"}, {"is-focusable", "true"}});
    b = rec(a, "b", {{"placement", "top"}, {"height", "20"}, {"is-focusable", "true"}});
    c = rec(main, "c", {{"placement", "top"}, {"height", "20"}});
    journal().clear();
  }
  CRecView* rec(CObject* parent, const char* name, CAttrList attrs) {
    return static_cast<CRecView*>(add(parent, "test:rec-view", name, attrs));
  }
  CView* main = nullptr;
  CRecView* a = nullptr;
  CRecView* b = nullptr;
  CRecView* c = nullptr;
};

TEST_F(FocusAndHover, KeyFocus) {
  CKeyFocusHolder& holder = CKeyFocusHolder::instance();
  EXPECT_EQ(takeMessage(data->setKeyFocus(a, true)), "");
  EXPECT_EQ(journal(), std::vector<std::string>{"a:focus-tab"});
  EXPECT_EQ(str(data->keyFocusWindowPath), "ui.win");
  EXPECT_EQ(holder.holder(), window);
  EXPECT_EQ(takeMessage(data->setKeyFocus(a, true)), "");  // the current view: nothing
  EXPECT_EQ(journal().size(), 1u);
  // A view that is not focusable: the old one is blurred, the new one gets nothing.
  EXPECT_EQ(takeMessage(data->setKeyFocus(c, false)), "");
  EXPECT_EQ(journal(), (std::vector<std::string>{"a:focus-tab", "a:blur"}));
  EXPECT_EQ(str(data->keyFocusViewPath), "");
  EXPECT_EQ(str(data->keyFocusWindowPath), "ui.win");
  EXPECT_EQ(holder.holder(), nullptr);  // the window lost the keyboard
  journal().clear();
  EXPECT_EQ(takeMessage(data->setKeyFocus(b, false)), "");
  EXPECT_EQ(holder.holder(), window);
  // The window left the list: no blur for the old view, and the holder keeps the window.
  data->windows.clear();
  EXPECT_EQ(takeMessage(data->setKeyFocus(a, false)), "");
  EXPECT_EQ(journal(), (std::vector<std::string>{"b:focus", "a:focus"}));
  EXPECT_EQ(holder.holder(), window);
  holder.clearFocus(static_cast<CWindowRenderer*>(window));
}

TEST_F(FocusAndHover, TopHoverChain) {
  EXPECT_EQ(takeMessage(data->updateTopHover(a)), "");
  EXPECT_EQ(journal(), (std::vector<std::string>{"a:enter", "a:enter-top"}));
  journal().clear();
  // From a to its child b.
  EXPECT_EQ(takeMessage(data->updateTopHover(b)), "");
  EXPECT_EQ(journal(), (std::vector<std::string>{"b:enter", "a:top-exit", "a:exit-top",
                                                 "b:enter-top"}));
  journal().clear();
  // An update from inside a handler waits for the running one; the last one counts.
  c->hook = [&] {
    CError::free(data->updateTopHover(a));
    CError::free(data->updateTopHover(b));
  };
  EXPECT_EQ(takeMessage(data->updateTopHover(c)), "");
  EXPECT_EQ(journal(), (std::vector<std::string>{"b:exit", "a:exit", "c:enter", "b:exit-top",
                                                 "c:enter-top", "c:exit", "b:enter", "a:enter",
                                                 "a:top-exit", "c:exit-top", "b:enter-top"}));
  journal().clear();
  // A failing handler does not leave hover busy.
  a->failWith = "exit";
  EXPECT_EQ(takeMessage(data->updateTopHover(c)), "handler failed");
  EXPECT_FALSE(data->hoverBusy);
  a->failWith.clear();
  journal().clear();
  EXPECT_EQ(takeMessage(data->updateTopHover(nullptr)), "");
  EXPECT_EQ(journal(), (std::vector<std::string>{"c:exit", "c:exit-top"}));
}

TEST_F(FocusAndHover, HintInTheStatusLine) {
  // A window without a status line shows no hint and reports nothing; one whose status
  // line is named but missing reports it.
  EXPECT_EQ(takeMessage(data->setHintView(b, nullptr)), "");
  CError::free(main->setAttr(CString("window-status-path"), CString("window-status"), true));
  EXPECT_EQ(takeMessage(data->setHintView(c, nullptr)), "Unable to find window status object.");
  CObject* status = nullptr;
  CError::free(main->addChild(&status, CString("core:object"), CString("window-status"), false));
  CError::free(main->setAttr(CString("window-status-path"), CString("window-status"), true));
  CError::free(a->setAttr(CString("hint"), CString("from a"), true));
  EXPECT_EQ(takeMessage(data->setHintView(c, nullptr)), "");
  EXPECT_EQ(str(status->getAttrString(CString("title"))), "");
  EXPECT_EQ(takeMessage(data->setHintView(b, nullptr)), "");
  EXPECT_EQ(str(status->getAttrString(CString("title"))), "from a");
}

TEST_F(FocusAndHover, CursorHideCount) {
  CaptureConsole console;
  NSCursor::resetCounts();
  data->showCursor(false);
  data->showCursor(false);
  data->showCursor(true);
  EXPECT_TRUE(data->cursorHidden);
  EXPECT_EQ(NSCursor::hideCalls(), 1);
  data->showCursor(true);
  EXPECT_FALSE(data->cursorHidden);
  EXPECT_EQ(NSCursor::unhideCalls(), 1);
  EXPECT_TRUE(console.lines.empty());
  data->showCursor(true);
  EXPECT_EQ(data->cursorHideCount, -1);
  EXPECT_EQ(console.lines, std::vector<std::string>{
                               "ERROR: Number of cursor hide/show calls mismatch // "
                               "ui.window-shared-data"});
  data->showCursor(false);
  EXPECT_EQ(data->cursorHideCount, 0);
  EXPECT_FALSE(data->cursorHidden);
  data->showCursorForced();
  EXPECT_EQ(console.lines.size(), 1u);
  data->showCursor(false);
  data->showCursorForced();
  EXPECT_EQ(data->cursorHideCount, 0);
  EXPECT_EQ(NSCursor::unhideCalls(), 2);
  EXPECT_EQ(console.lines.back(), "Cursor is hidden in showCursorForced() // ui.window-shared-data");
}

// "test:closer": notes the close queue.
class CRecordingCloser : public CWindowCloser {
public:
  static CObject* create() { return poolNew<CRecordingCloser>(); }
  uint32_t createQueue(const CString& name) override {
    queue = {"open " + str(name)};
    return 7;
  }
  void addQueueView(uint32_t id, const CString& root) override {
    queue.push_back(std::to_string(id) + " " + str(root));
  }
  CError* requestClose(uint32_t) override { return nullptr; }
  std::vector<std::string> queue;
};

class Windows : public FocusAndHover {
protected:
  void SetUp() override {
    FocusAndHover::SetUp();
    static const bool registered = [] {
      static const CCreatorEntry kTypes[] = {
          {"test:closer", &CRecordingCloser::create, &CObject::registerHandlers},
          {"", nullptr, nullptr}};
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)registered;
    data->windows.clear();
  }
  // A window "w<name>" with root view "<name>" under parent (ui when null).
  CWindowRenderer* makeWindow(const char* name, bool modal, CObject* parent = nullptr) {
    CObject* w = nullptr;
    const std::string wname = std::string("w") + name;
    CError::free(ui->addChild(&w, CString("test:window"), CString(wname.c_str()), false));
    auto* renderer = static_cast<CWindowRenderer*>(w);
    CView* root = add(parent ? parent : ui, "ui:view", name,
                      {{"is-root-view", "true"}, {"width", "100"}, {"height", "80"},
                       {"window", ("ui." + wname).c_str()},
                       {"is-modal-window", modal ? "true" : "false"}});
    renderer->rootViewPath = root->getFullName();
    renderer->screenWidth = 100;
    renderer->screenHeight = 80;
    EXPECT_EQ(takeMessage(data->addWindow(renderer)), "");
    return renderer;
  }
  int blocked(const char* path) {
    return ui->findObject(CString(path))->getAttrInt("is-blocked");
  }
};

TEST_F(Windows, ModalWindowsBlockTheOthers) {
  static_cast<CWindowRenderer*>(window)->rootViewPath = main->getFullName();
  EXPECT_EQ(takeMessage(data->addWindow(static_cast<CWindowRenderer*>(window))), "");
  EXPECT_EQ(takeMessage(data->updateTopHover(b)), "");
  EXPECT_EQ(blocked("ui.main"), 0);
  CWindowRenderer* d1 = makeWindow("d1", true);
  EXPECT_EQ(blocked("ui.main"), 1);
  CWindowRenderer* d2 = makeWindow("d2", true);
  CWindowRenderer* pop = makeWindow("pop", false, ui->findObject(CString("ui.d2")));
  // The later modal window rules; the earlier is blocked; a pop-up inside it is not.
  EXPECT_EQ(blocked("ui.d1"), 1);
  EXPECT_EQ(blocked("ui.d2"), 0);
  EXPECT_EQ(blocked("ui.d2.pop"), 0);
  EXPECT_EQ(blocked("ui.main"), 1);
  EXPECT_EQ(data->topHoverChain.count(), 0);
  EXPECT_EQ(str(data->hintViewPath), "");
  // The close queue: modal windows first, newest first, then the others.
  CObject* closer = nullptr;
  CError::free(data->addChild(&closer, CString("test:closer"), CString("window-closer"), false));
  EXPECT_EQ(takeMessage(data->closeWindow(d2)), "");
  EXPECT_EQ(static_cast<CRecordingCloser*>(closer)->queue,
            (std::vector<std::string>{"open ui.wd2", "7 ui.d2", "7 ui.d2.pop"}));
  CError::free(ui->findObject(CString("ui.d2"))->setAttr(CString("is-modal-window"),
                                                          CString("false"), true));
  CError::free(ui->findObject(CString("ui.d2.pop"))->setAttr(CString("is-modal-window"),
                                                              CString("true"), true));
  EXPECT_EQ(takeMessage(data->closeWindow(d2)), "");
  EXPECT_EQ(static_cast<CRecordingCloser*>(closer)->queue,
            (std::vector<std::string>{"open ui.wd2", "7 ui.d2.pop", "7 ui.d2"}));
  // Removing windows re-evaluates the blocking.
  EXPECT_EQ(takeMessage(data->removeWindow(d2)), "");
  EXPECT_EQ(takeMessage(data->removeWindow(d1)), "");
  EXPECT_EQ(blocked("ui.main"), 1);  // the pop-up is modal now
  EXPECT_EQ(takeMessage(data->removeWindow(pop)), "");
  EXPECT_EQ(blocked("ui.main"), 0);
}

TEST_F(Windows, HitTestAcrossWindows) {
  CWindowRenderer* plainWindow = makeWindow("p", false);
  CWindowRenderer* popup = makeWindow("q", false);
  CView* p = static_cast<CView*>(ui->findObject(CString("ui.p")));
  CView* q = static_cast<CView*>(ui->findObject(CString("ui.q")));
  CError::free(p->setAttr(CString("inner-border"), CString("10"), true));
  for (CView* root : {p, q}) {
    ASSERT_EQ(takeMessage(root->ensureLayout()), "");
    root->sectorMap->resize(root, 100, 80, 1.0);
  }
  plainWindow->screenX = 200;
  popup->screenX = 500;
  data->hid.pointerX = 250;
  data->hid.pointerY = 40;
  EXPECT_EQ(data->findViewAt(plainWindow, 0, false), p);
  data->hid.pointerX = 205;  // in the inner border
  EXPECT_EQ(data->findViewAt(plainWindow, 0, false), nullptr);
  // A blocked window finds nothing, but a point in the active pop-up hits the pop-up.
  CError::free(p->setAttr(CString("is-blocked"), CString("1"), true));
  data->hid.pointerX = 250;
  EXPECT_EQ(data->findViewAt(plainWindow, 0, false), nullptr);
  data->setActivePopup(p, popup);
  data->hid.pointerX = 550;
  EXPECT_EQ(data->findViewAt(plainWindow, 0, false), q);
  EXPECT_EQ(data->getPopupRootView(), q);
}

TEST_F(Windows, MainWindowLeavingNeverEndsTheHost) {
  CaptureConsole console;
  CWindowRenderer* w = makeWindow("m", false);
  data->setMainWindow(w);
  EXPECT_EQ(data->getMainWindow(), w);
  w->hosted = true;
  EXPECT_EQ(takeMessage(data->removeWindow(w)), "");
  EXPECT_EQ(data->getMainWindow(), nullptr);
  EXPECT_TRUE(console.lines.empty());
  CWindowRenderer* s = makeWindow("s", false);
  data->setMainWindow(s);
  EXPECT_EQ(takeMessage(data->removeWindow(s)), "");
  EXPECT_EQ(console.lines,
            std::vector<std::string>{"The main window of a stand-alone editor closed."});
}

}  // namespace
