// View states: merging the active states over the base values, eased transitions of
// opacity and sizes, and the morph between looks, on a clock the test moves.

#include <gtest/gtest.h>

#include <cmath>

#include "CViewBaseState.h"
#include "CViewState.h"
#include "support/ViewTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

// "test:state-view": a view with a hand-moved clock that records its commands.
class CStateView : public CViewBaseState {
public:
  static CObject* create() { return poolNew<CStateView>(); }
  double getCurrentTime() override { return now; }
  CError* runCommand(const CString& eventName, CAttrMap*) override {
    commands.push_back(str(eventName));
    return nullptr;
  }
  CError* onViewShown(const CViewRect&, CViewBasePlacement*) override { return nullptr; }
  CError* updateMouseHover() override { return nullptr; }
  double now = 0.0;
  std::vector<std::string> commands;
};

class ViewStates : public testing::Test {
protected:
  void SetUp() override {
    static const bool registered = [] {
      ensureViewTypes();
      static const CCreatorEntry kTypes[] = {
          {"test:state-view", &CStateView::create, &CViewBaseState::registerHandlers},
          {"", nullptr, nullptr}};
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)registered;
  }
  // A view with the given own attributes and states {name, state-attrs, values...}.
  CStateView* make(CAttrList attrs,
                   std::vector<std::vector<std::pair<const char*, const char*>>> states) {
    CObject* o = nullptr;
    CError::free(t.main->addChild(&o, CString("test:state-view"), CString("v"), false));
    for (const auto& [key, value] : attrs) CError::free(o->setAttr(CString(key), CString(value), false));
    for (CError* e : {o->init(), o->initAttrs()})
      if (e) ADD_FAILURE() << takeMessage(e);
    for (const auto& attrsOfState : states) {
      CObject* s = nullptr;
      CError::free(o->addChild(&s, CString("ui:view-state"), CString("s"), false));
      for (const auto& [key, value] : attrsOfState)
        CError::free(s->setAttr(CString(key), CString(value), false));
      for (CError* e : {s->init(), s->initAttrs(), s->initChilds()})
        if (e) errors.push_back(takeMessage(e));
    }
    if (CError* e = o->initChilds()) errors.push_back(takeMessage(e));
    return static_cast<CStateView*>(o);
  }
  static std::string set(CStateView* v, const char* names) {
    return takeMessage(v->setState(CString(names), false));
  }
  static std::string unset(CStateView* v, const char* names) {
    return takeMessage(v->unsetState(CString(names), false));
  }
  static std::string attr(CObject* v, const char* name) {
    return str(v->getAttrString(CString(name)));
  }
  static std::string names(CStateView* v) { return str(v->getStateData()->current.names); }

  CViewTree t;
  std::vector<std::string> errors;
};

TEST_F(ViewStates, EasingCurve) {
  struct Case {
    double p, e;
  } cases[] = {{-1, 0}, {0, 0}, {0.25, 0.1464466094067262}, {0.5, 0.5}, {1, 1}, {2, 1}};
  for (const Case& k : cases)
    EXPECT_NEAR(CViewBaseState::ease(k.p, 0.0, 1.0), k.e, 1e-12) << k.p;
  EXPECT_NEAR(CViewBaseState::ease(3.5, 3.0, 5.0), (std::sin(0.25 * M_PI - M_PI / 2) + 1) / 2,
              1e-15);
}

TEST_F(ViewStates, NamesAndMerging) {
  CStateView* v = make({{"color-state", "n"}, {"opacity", "1"}},
                       {{{"state-name", "a"}, {"state-attrs", "opacity color-state hint"},
                         {"opacity", "0.5"}, {"color-state", "x"}, {"hint", "from a"}},
                        {{"state-name", "b"}, {"state-attrs", "opacity color-state"},
                         {"opacity", "0.25"}, {"color-state", "y"}}});
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(set(v, ""), "");
  EXPECT_TRUE(v->getStateData()->activeStates.isEmpty());
  EXPECT_EQ(set(v, "a  b"), "");
  EXPECT_EQ(v->getStateData()->activeStates.count(), 2);
  EXPECT_EQ(names(v), "a b");
  // b comes later in key order: its opacity wins; colour fragments join onto the base.
  EXPECT_EQ(v->getAttrDouble("opacity"), 0.25);
  EXPECT_EQ(str(v->getStateData()->current.colorState), "nxy");
  EXPECT_EQ(attr(v, "hint"), "from a");
  // Unsetting everything restores the base values.
  EXPECT_EQ(unset(v, "a b"), "");
  EXPECT_EQ(v->getAttrDouble("opacity"), 1.0);
  EXPECT_EQ(attr(v, "hint"), "");
  EXPECT_EQ(str(v->getStateData()->current.colorState), "n");
  // Toggling "a b" looks for one state of that name, so it sets both.
  EXPECT_EQ(takeMessage(v->toggleState(CString("a b"), false)), "");
  EXPECT_EQ(names(v), "a b");
  EXPECT_EQ(takeMessage(v->toggleState(CString("a"), false)), "");
  EXPECT_EQ(names(v), "b");
  // Undefined names only join the names text.
  EXPECT_EQ(set(v, "zz"), "");
  EXPECT_EQ(names(v), "b zz");
}

TEST_F(ViewStates, FreshFragmentAndStateErrors) {
  CStateView* v = make({{"color-state", "n"}},
                       {{{"state-name", "a"}, {"state-attrs", "color-state"}, {"color-state", "x"}},
                        {{"state-name", "b"}, {"state-attrs", "color-state"}, {"color-state", "/z"}}});
  EXPECT_EQ(set(v, "a b"), "");
  EXPECT_EQ(str(v->getStateData()->current.colorState), "z");

  make({}, {{{"state-name", "e"}, {"state-attrs", ""}},
            {{"state-name", "r"}, {"state-attrs", "width duration"}},
            {{"state-attrs", "width"}}});
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("The state-attrs attribute is empty in "), std::string::npos);
  EXPECT_NE(errors[1].find("Reserved attribute name specified in state-attrs in "),
            std::string::npos);
  EXPECT_EQ(errors[2], "State name is empty.");

  CObject* s = nullptr;
  CError::free(t.root->addChild(&s, CString("ui:view-state"), CString("lost"), false));
  EXPECT_EQ(takeMessage(s->initChilds()), "Parent object is not a view.");
}

TEST_F(ViewStates, PercentTransitionEasesAndMixedUnitsJump) {
  CStateView* v = make({{"width", "20%"}},
                       {{{"state-name", "wide"}, {"state-attrs", "width"}, {"width", "60%"},
                         {"duration", "2"}},
                        {{"state-name", "half"}, {"state-attrs", "width"}, {"width", "50%"}}});
  v->now = 10.0;
  EXPECT_EQ(set(v, "wide"), "");
  EXPECT_EQ(attr(v, "width"), "20.0000%");
  v->now = 11.0;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_EQ(attr(v, "width"), "40.0000%");
  v->now = 12.0;  // the end time: the target now, finished at the next frame
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_EQ(attr(v, "width"), "60.0000%");
  EXPECT_TRUE(v->commands.empty());
  v->now = 12.025;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_EQ(v->commands, std::vector<std::string>{"state-ready"});

  CStateView* w = make({{"width", "100"}},
                       {{{"state-name", "half"}, {"state-attrs", "width"}, {"width", "50%"},
                         {"duration", "2"}}});
  EXPECT_EQ(set(w, "half"), "");
  EXPECT_EQ(attr(w, "width"), "50.0000%");
  EXPECT_TRUE(w->getStateData()->transitions[1].isFinished);
}

TEST_F(ViewStates, FallingTransitionEasesToo) {
  CStateView* v = make({{"opacity", "1"}},
                       {{{"state-name", "dim"}, {"state-attrs", "opacity"}, {"opacity", "0.2"},
                         {"duration", "1"}}});
  EXPECT_EQ(set(v, "dim"), "");
  EXPECT_EQ(v->getAttrDouble("opacity"), 1.0);
  v->now = 0.25;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_NEAR(v->getAttrDouble("opacity"), 1.0 - 0.8 * 0.1464466094067262, 1e-12);
  v->now = 0.5;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_NEAR(v->getAttrDouble("opacity"), 0.6, 1e-12);
  v->now = 2.0;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_EQ(v->getAttrDouble("opacity"), 0.2);
}

TEST_F(ViewStates, ZeroDurationWritesAtOnceAndIsReadyNextFrame) {
  CStateView* v = make({{"height", "10"}},
                       {{{"state-name", "tall"}, {"state-attrs", "height"}, {"height", "30"}}});
  v->now = 5.0;
  EXPECT_EQ(set(v, "tall"), "");
  EXPECT_EQ(v->getAttrDouble("height"), 30.0);
  EXPECT_TRUE(v->commands.empty());
  v->now = 5.025;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_EQ(v->commands, std::vector<std::string>{"state-ready"});
}

TEST_F(ViewStates, LooksRequestedDuringAMorphWait) {
  CStateView* v = make({{"color-state", "Knob"}},
                       {{{"state-name", "a"}, {"state-attrs", "color-state"}, {"color-state", "_a"},
                         {"morph-duration", "1"}},
                        {{"state-name", "b"}, {"state-attrs", "color-state"}, {"color-state", "_b"},
                         {"morph-duration", "1"}},
                        {{"state-name", "c"}, {"state-attrs", "color-state"}, {"color-state", "_c"},
                         {"morph-duration", "1"}}});
  CViewStateData* d = v->getStateData();
  EXPECT_EQ(set(v, "a"), "");
  EXPECT_TRUE(d->isMorphing);
  EXPECT_EQ(str(d->morphTarget.colorState), "Knob_a");
  v->now = 0.5;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_NEAR(d->morphProgress, 0.5, 1e-12);
  // Two more looks while the morph runs: only the last is kept.
  EXPECT_EQ(unset(v, "a"), "");
  EXPECT_EQ(set(v, "b"), "");
  EXPECT_EQ(unset(v, "b"), "");
  EXPECT_EQ(set(v, "c"), "");
  EXPECT_EQ(str(d->morphTarget.colorState), "Knob_a");
  v->now = 1.0;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_EQ(str(d->current.colorState), "Knob_a");
  EXPECT_EQ(str(d->morphTarget.colorState), "Knob_c");
  v->now = 2.5;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_EQ(str(d->current.colorState), "Knob_c");
  v->now = 2.525;
  EXPECT_EQ(takeMessage(v->onTimer()), "");
  EXPECT_FALSE(d->isMorphing);
  EXPECT_EQ(v->commands.back(), "state-ready");
}

}  // namespace
