// The A/B button (state, parameter, exchange, looks of itself, its copy button and its
// labels, and the way back when the exchange fails), the OK button's timed title, and
// the frames that act on their window: drag frame, error window, status line.

#include <gtest/gtest.h>

#include "CButtonAB.h"
#include "CButtonOK.h"
#include "CClipboard.h"
#include "CIntervalTimer.h"
#include "CPluginControl.h"
#include "CUIParam.h"
#include "CViewStateData.h"
#include "CWinDrag.h"
#include "CWindowSharedData.h"
#include "ClockNsec.h"
#include "CZunMemAllocator.h"
#include "support/ControlsTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

bool hasState(CView* v, const char* name) {
  CViewStateData* d = v->getStateData();
  return d && d->activeStates.find(CString(name));
}

// "test:plugin-control": counts "on-ab" and fails it when told.
class CountingPluginControl : public CPluginControl {
public:
  static CObject* create() { return poolNew<CountingPluginControl>(); }
  CError* onAB() override {
    ++exchanges;
    if (fail) return CError::make(nullptr, CString("tests/UI/Controls"), __LINE__, getFullName(), CString("no exchange"));
    return nullptr;
  }
  int exchanges = 0;
  bool fail = false;
};

struct ABTree {
  ABTree() {
    static const bool done = [] {
      static const CCreatorEntry kTypes[] = {
          {"test:plugin-control", &CountingPluginControl::create, &CPluginControl::registerHandlers},
          {"", nullptr, nullptr}};
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)done;
    freshStores();
    plugin = dynamic_cast<CountingPluginControl*>(tree.make(tree.ui, "test:plugin-control", "plugin-control", {}));
    ab = dynamic_cast<CButtonAB*>(tree.make(
        tree.main, "ui:button-ab", "ab",
        {{"placement", "left"}, {"width", "36"}, {"height", "24"}, {"copy-button-path", "^ab-copy"}},
        [this](CObject* b) {
          CObject* labels = tree.make(b, "ui:view", "labels", {{"placement", "overlay"}});
          labelA = dynamic_cast<CView*>(tree.make(labels, "test:note", "a", {{"placement", "left"}, {"width", "13"}}));
          labelB = dynamic_cast<CView*>(tree.make(labels, "test:note", "b", {{"placement", "right"}, {"width", "13"}}));
          param = dynamic_cast<CUIParam*>(tree.make(
              b, "ui:ui-param", "ui-param-ab-state",
              {{"is-simple-attr", "true"}, {"simple-min-value", "0"}, {"simple-max-value", "1"}}));
        }));
  }
  CButton* addCopy() {
    return dynamic_cast<CButton*>(
        tree.make(tree.main, "ui:button-base", "ab-copy", {{"placement", "left"}, {"width", "20"}, {"height", "24"}}));
  }
  std::string colours() {
    return text(labelA->getAttrString("color")) + "/" + text(labelB->getAttrString("color"));
  }
  std::string click() {
    std::string e = CControlTree::run(ab, "mouse-press", {{"x", "1"}});
    if (e.empty()) e = CControlTree::run(ab, "mouse-release", {{"x", "1"}});
    return e;
  }
  CControlTree tree;
  CountingPluginControl* plugin = nullptr;
  CButtonAB* ab = nullptr;
  CView* labelA = nullptr;
  CView* labelB = nullptr;
  CUIParam* param = nullptr;
};

TEST(ButtonAB, ClicksSwapStatesAndExchange) {
  ABTree t;
  CButton* copy = t.addCopy();
  ASSERT_NE(t.param, nullptr);
  EXPECT_TRUE(t.ab->isA());
  EXPECT_EQ(t.colours(), "Selection/ButtonAB");
  EXPECT_EQ(t.click(), "");
  EXPECT_FALSE(t.ab->isA());
  EXPECT_EQ(t.param->getValue(0, -1).v[0], 1.0);
  EXPECT_EQ(t.plugin->exchanges, 1);
  EXPECT_TRUE(hasState(t.ab, "b-state"));
  EXPECT_TRUE(hasState(copy, "b-state"));
  EXPECT_EQ(t.colours(), "ButtonAB/Selection");
  EXPECT_EQ(t.click(), "");
  EXPECT_TRUE(t.ab->isA());
  EXPECT_EQ(t.param->getValue(0, -1).v[0], 0.0);
  EXPECT_EQ(t.plugin->exchanges, 2);
  EXPECT_FALSE(hasState(t.ab, "b-state"));
  EXPECT_FALSE(hasState(copy, "b-state"));
  EXPECT_EQ(t.colours(), "Selection/ButtonAB");
}

TEST(ButtonAB, ParameterUpdatesChangeOnlyTheLook) {
  struct Case {
    const char* value;
    bool isA;
  } cases[] = {{"1", false}, {"0.6", false}, {"0.5", false}, {"0.4", true}, {"0", true}};
  ABTree t;
  for (const Case& k : cases) {
    ASSERT_EQ(t.param->setAttr(CString("shared-attribute-value"), CString(k.value), true), nullptr);
    EXPECT_EQ(t.ab->isA(), k.isA) << k.value;
    EXPECT_EQ(hasState(t.ab, "b-state"), !k.isA) << k.value;
  }
  EXPECT_EQ(t.plugin->exchanges, 0);
}

TEST(ButtonAB, LateCopyButtonFollowsAtViewReady) {
  ABTree t;
  ASSERT_EQ(t.click(), "");
  CButton* copy = t.addCopy();
  ASSERT_EQ(copy->sendEvent(CString("view-ready"), false), nullptr);
  t.tree.runPending();
  EXPECT_TRUE(hasState(copy, "b-state"));
}

TEST(ButtonAB, PressBordersTheLabels) {
  ABTree t;
  EXPECT_EQ(CControlTree::run(t.ab, "mouse-press", {{"x", "1"}}), "");
  EXPECT_EQ(text(t.labelA->getAttrString("outer-border")), "LT1 BR-1");
  EXPECT_EQ(text(t.labelB->getAttrString("outer-border")), "LT1 BR-1");
  EXPECT_EQ(CControlTree::run(t.ab, "mouse-release", {{"x", "1"}}), "");
  EXPECT_EQ(text(t.labelA->getAttrString("outer-border")), "");
}

TEST(ButtonAB, FailedExchangeTakesEverythingBack) {
  ABTree t;
  t.plugin->fail = true;
  EXPECT_NE(t.click(), "");
  EXPECT_TRUE(t.ab->isA());
  EXPECT_EQ(t.param->getValue(0, -1).v[0], 0.0);
  EXPECT_FALSE(hasState(t.ab, "b-state"));
  EXPECT_EQ(t.colours(), "Selection/ButtonAB");
}

// --- OK button ---------------------------------------------------------------------------

TEST(ButtonOK, TimedTitleAndHeldWidth) {
  // The UI clock is the test's: the timer starts at 1 s and moves only when told.
  clock_nsec_override_begin(1000000000ull);
  struct ClockBack {
    ~ClockBack() { clock_nsec_override_end(); }
  } clockBack;
  CControlTree tree;
  auto* ok = dynamic_cast<CButtonOK*>(tree.make(
      tree.main, "ui:button-ok", "copy",
      {{"placement", "left"}, {"width", "26"}, {"height", "24"}, {"title", "Copy"}, {"ok-title", "OK"},
       {"ok-title-timeout", "0.8"}, {"timer-tag", "ui:interval-timer"}}));
  tree.layoutAt(2.0);
  ASSERT_EQ(ok->lastTotal.width, 52.0);
  ASSERT_EQ(ok->setAttr(CString("width"), CString("compact"), false), nullptr);  // as the template gives it
  EXPECT_EQ(CControlTree::run(ok, "show-ok-title"), "");
  EXPECT_EQ(ok->getAttrDouble("width"), 26.0);
  EXPECT_EQ(text(ok->getAttrString("title")), "OK");
  auto* timer = dynamic_cast<CIntervalTimer*>(ok->findObject(CString(".ok-wait-timer")));
  ASSERT_NE(timer, nullptr);
  EXPECT_DOUBLE_EQ(timer->interval, 0.8);
  // A second show 0.5 s later changes nothing (nor does it restart the wait).
  clock_nsec_override_advance(0.5);
  EXPECT_EQ(CControlTree::run(ok, "show-ok-title"), "");
  EXPECT_EQ(ok->findObject(CString(".ok-wait-timer")), timer);
  // Renders up to just before 0.8 s after the show restore nothing ...
  for (double step : {0.0, 0.2, 0.099}) {
    clock_nsec_override_advance(step);
    ASSERT_EQ(timer->onUpdateTimer(), nullptr);
    tree.runPending();
    EXPECT_TRUE(ok->isOkTitleShown());
    EXPECT_EQ(text(ok->getAttrString("title")), "OK");
    EXPECT_EQ(ok->findObject(CString(".ok-wait-timer")), timer);
  }
  // ... the first render at or after it restores title and width and drops the timer.
  clock_nsec_override_advance(0.001);
  ASSERT_EQ(timer->onUpdateTimer(), nullptr);
  tree.runPending();
  EXPECT_FALSE(ok->isOkTitleShown());
  EXPECT_EQ(text(ok->getAttrString("title")), "Copy");
  EXPECT_EQ(text(ok->getAttrString("width")), "compact");
  EXPECT_EQ(ok->findObject(CString(".ok-wait-timer")), nullptr);
}

TEST(ButtonOK, ZeroScaleKeepsTheWidth) {
  CControlTree tree;
  auto* ok = dynamic_cast<CButtonOK*>(tree.make(
      tree.main, "ui:button-ok", "copy",
      {{"placement", "left"}, {"width", "26"}, {"height", "24"}, {"ok-title", "OK"}, {"timer-tag", "ui:interval-timer"}}));
  tree.layoutAt(1.0);
  ok->getArea()->scaleRecord->scale = 0.0;
  EXPECT_EQ(CControlTree::run(ok, "show-ok-title"), "");
  EXPECT_EQ(text(ok->getAttrString("width")), "26");
  ok->getArea()->scaleRecord->scale = 1.0;
  // Without a template the show fails and does not count as shown.
  auto* broken = dynamic_cast<CButtonOK*>(tree.make(tree.main, "ui:button-ok", "broken",
                                                    {{"width", "26"}, {"timer-tag", "test:none"}}));
  EXPECT_NE(CControlTree::run(broken, "show-ok-title"), "");
  EXPECT_FALSE(broken->isOkTitleShown());
}

// --- Frames that act on the window ---------------------------------------------------------

struct DragTree {
  explicit DragTree(const char* draggable)
      : tree({{"width", "200"}, {"height", "100"}, {"is-window-draggable", draggable}}) {
    fake = tree.make(tree.ui, "test:note", "fake-window",
                     {{"is-root-view", "true"}, {"width", "10"}, {"height", "10"}, {"actual-x", "100"}, {"actual-y", "50"}});
    CError::free(tree.main->setAttrLiteral(CString("window"), CString("ui.fake-window"), false));
    drag = dynamic_cast<CWinDrag*>(tree.make(tree.main, "ui:window-drag", "drag",
                                             {{"placement", "top"}, {"width", "full-simple"}, {"height", "20"}},
                                             [this](CObject* d) {
                                               for (const char* on : {"mouse-press", "mouse-move", "mouse-release"})
                                                 tree.make(d, "ui:view-command", on,
                                                           {{"on-event", on}, {"run-event", "mouse-enter"},
                                                            {"run-event-target", "ui.main.witness"}});
                                             }));
    witness = tree.make(tree.main, "test:note", "witness", {{"placement", "bottom"}, {"width", "10"}, {"height", "10"}});
  }
  void pointer(double x, double y) {
    tree.data->hid.pointerX = x;
    tree.data->hid.pointerY = y;
  }
  int count(const char* event) {
    int n = 0;
    for (const auto& s : CNoteView::seen()) n += s.event == event;
    return n;
  }
  CControlTree tree;
  CObject* fake = nullptr;
  CWinDrag* drag = nullptr;
  CObject* witness = nullptr;
};

TEST(WinDrag, MovesByTheTotalPointerTravel) {
  DragTree t("true");
  ASSERT_TRUE(t.drag->isDraggable());
  t.pointer(500, 300);
  EXPECT_EQ(CControlTree::run(t.drag, "mouse-press", {{"x", "0"}}), "");
  EXPECT_TRUE(t.drag->isDragging());
  for (auto [x, y] : {std::pair{505.0, 299.0}, {520.0, 280.0}, {530.0, 290.0}}) {
    t.pointer(x, y);
    EXPECT_EQ(CControlTree::run(t.drag, "mouse-move", {{"x", "0"}}), "");
  }
  EXPECT_EQ(t.fake->getAttrDouble("x"), 130.0);
  EXPECT_EQ(t.fake->getAttrDouble("y"), 40.0);
  EXPECT_EQ(CControlTree::run(t.drag, "mouse-release", {{"x", "0"}}), "");
  EXPECT_FALSE(t.drag->isDragging());
  EXPECT_EQ(t.count("constrain-window"), 1);
  EXPECT_EQ(t.count("update-window-origin"), 1) << "the press reads a fresh window position";
  EXPECT_EQ(t.count("mouse-enter"), 5) << "press, three moves, release ran their commands";
}

TEST(WinDrag, NotDraggableRunsOnlyPressAndRelease) {
  DragTree t("false");
  t.pointer(0, 0);
  EXPECT_EQ(CControlTree::run(t.drag, "mouse-move", {{"x", "0"}}), "") << "hover before a press";
  EXPECT_EQ(CControlTree::run(t.drag, "mouse-press", {{"x", "0"}}), "");
  t.pointer(30, -10);
  EXPECT_EQ(CControlTree::run(t.drag, "mouse-move", {{"x", "0"}}), "");
  EXPECT_EQ(CControlTree::run(t.drag, "mouse-release", {{"x", "0"}}), "");
  EXPECT_EQ(t.count("mouse-enter"), 2);
  EXPECT_EQ(t.count("constrain-window"), 0);
  EXPECT_EQ(text(t.fake->getAttrString("x")), "");
}

TEST(WinErrorMessage, CopiesTheMessage) {
  struct Case {
    const char* message;
  } cases[] = {{"Disk full"}, {""}};
  for (const Case& k : cases) {
    CControlTree tree;
    CClipboard::setText(CString("previous"));
    auto* w = tree.make(tree.main, "ui:win-error-message", "err", {{"title-message", k.message}});
    EXPECT_EQ(CControlTree::run(w, "copy-to-clipboard"), "");
    CString got;
    CClipboard::getText(got);
    EXPECT_EQ(text(got), k.message);
  }
}

TEST(StatusLine, JumpsToTheOtherEdge) {
  struct Case {
    const char* placement;
    std::vector<std::string> after;
  } cases[] = {{"bottom", {"top", "bottom"}}, {"top", {"bottom", "top"}}, {"left", {"bottom", "top"}}};
  for (const Case& k : cases) {
    CControlTree tree;
    auto* s = tree.make(tree.main, "ui:status-line-controller", "status",
                        {{"placement", k.placement}, {"width", "full-simple"}, {"height", "20"}});
    std::vector<std::string> seen;
    for (size_t i = 0; i < k.after.size(); ++i) {
      EXPECT_EQ(CControlTree::run(s, "mouse-enter"), "");
      seen.push_back(text(s->getAttrString("placement")));
    }
    EXPECT_EQ(seen, k.after) << k.placement;
  }
}

}  // namespace
