// The state switch: which states apply for which parameter values, how the "if" texts
// compile (and the messages of the ones that do not), how unconditional states merge,
// how attribute texts are typed, when a value change applies nothing yet, and the
// replacement of targets by a state tag.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CStateSwitch.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::BridgeFixture;
using test::Desc;

using Attrs = std::vector<std::pair<const char*, std::string>>;

std::string errorText(CError* e) {
  std::string text = e ? test::str(e->lines().at(0)) : std::string();
  CError::free(e);
  return text;
}

// Three parameters: "ui.a" (three elements), "ui.b" and "ui.c"; a plain object "ui.probe"
// that states write to.
struct SwitchRig : BridgeFixture {
  CParamBridge* a = nullptr;
  CParamBridge* b = nullptr;
  CParamBridge* c = nullptr;
  CAudioParamInfo infoB, infoC;
  CObject* probe = nullptr;

  SwitchRig() : BridgeFixture("param.a") {
    test::loadEditorTemplates(root);
    a = bridge;
    b = addBridge("b", "param.b");
    c = addBridge("c", "param.c");
    const Desc range{.minima = {-100.0}, .maxima = {100.0}, .defaults = {0.0}};
    describe(range);
    describe(range, b, infoB);
    describe(range, c, infoC);
    setA({0, 0, 0});
    probe = test::make(ui, "ui:param-data", "probe");
  }
  void setA(std::vector<double> v) { values(0, v); }
  void setB(double v) { values(b, infoB, 0, {v}); }
  void setC(double v) { values(c, infoC, 0, {v}); }

  // A switch under "ui" built as the loader builds one: attributes, init, the declared
  // children (each a list of attributes; "type" picks the type, "ui:state-data" when
  // absent), then initChilds. The error of the first step that fails.
  CError* build(CStateSwitch*& out, Attrs attrs, std::vector<Attrs> children,
                bool finish = true) {
    CObject* o = nullptr;
    CError* e = ui->addChild(&o, CString("ui:state-switch"), CString("switch"), false);
    out = dynamic_cast<CStateSwitch*>(o);
    if (e || !out) return e;
    for (const auto& [k, v] : attrs) CError::free(o->setAttr(CString(k), CString(v.c_str()), false));
    if ((e = o->init()) || (e = o->initAttrs())) return e;
    int n = 0;
    for (auto& child : children) {
      std::string type = "ui:state-data";
      Attrs rest;
      for (auto& kv : child)
        if (std::string(kv.first) == "type")
          type = kv.second;
        else
          rest.push_back(kv);
      CObject* made = nullptr;
      const std::string name = "s" + std::to_string(n++);
      if ((e = test::tryMake(made, o, type.c_str(), name.c_str(), rest))) return e;
    }
    if (!finish) return nullptr;
    if ((e = o->initChilds())) return e;
    o->setPhase(4);
    return nullptr;
  }
  CStateSwitch* buildOk(Attrs attrs, std::vector<Attrs> children) {
    CStateSwitch* sw = nullptr;
    if (CError* e = build(sw, std::move(attrs), std::move(children))) {
      ADD_FAILURE() << errorText(e);
      return nullptr;
    }
    return sw;
  }
  std::string probeAttr(const char* name) { return test::str(probe->getAttrString(CString(name))); }
};

TEST(StateSwitch, ConditionsHoldForTheValuesTheirTextNames) {
  SwitchRig r;
  ASSERT_EQ(test::str(r.a->getFullName()), "ui.bridge");
  CStateSwitch* sw = r.buildOk({{"bridge", "ui.bridge"}}, {});
  ASSERT_NE(sw, nullptr);
  const struct {
    const char* text;
    std::vector<double> a;
    double b, c;
    bool holds;
  } cases[] = {
      {"ui.bridge=1|ui.b=2&ui.c=3", {1, 0, 0}, 0, 0, true},
      {"ui.bridge=1|ui.b=2&ui.c=3", {0, 0, 0}, 2, 3, true},
      {"ui.bridge=1|ui.b=2&ui.c=3", {0, 0, 0}, 2, 0, false},
      {"ui.bridge=1 2 3", {2, 0, 0}, 0, 0, true},
      {"ui.bridge=1 2 3", {3, 0, 0}, 0, 0, true},
      {"ui.bridge=1 2 3", {4, 0, 0}, 0, 0, false},
      {"ui.bridge!=1 2", {1, 0, 0}, 0, 0, false},
      {"ui.bridge!=1 2", {5, 0, 0}, 0, 0, true},
      {"ui.bridge=!1 2", {2, 0, 0}, 0, 0, false},
      {"ui.bridge=!1 2", {0, 0, 0}, 0, 0, true},
      {"ui.bridge!=!0", {0, 0, 0}, 0, 0, false},
      {"ui.bridge == 0", {0, 0, 0}, 0, 0, true},
      {"ui.bridge == 0", {1, 0, 0}, 0, 0, false},
      {"ui.bridge=0x10", {16, 0, 0}, 0, 0, true},
      {"ui.bridge=#10", {16, 0, 0}, 0, 0, true},
      {"ui.bridge=#10", {10, 0, 0}, 0, 0, false},
      {"ui.bridge=-1", {-1, 0, 0}, 0, 0, true},
      {"ui.bridge[2]=1", {0, 0, 1}, 0, 0, true},
      {"ui.bridge[2]=1", {1, 0, 0}, 0, 0, false},
      // Values round half away from zero.
      {"ui.bridge=1", {0.5, 0, 0}, 0, 0, true},
      {"ui.bridge=-1", {-0.5, 0, 0}, 0, 0, true},
      {"ui.bridge=0", {0.49, 0, 0}, 0, 0, true},
      // One piece: the default bridge's parameter.
      {"5", {5, 0, 0}, 0, 0, true},
      {"5", {4, 0, 0}, 0, 0, false},
  };
  for (const auto& c : cases) {
    CStateSwitch::CExpression expr;
    ASSERT_EQ(sw->buildExpression(CString(c.text), expr), nullptr) << c.text;
    r.setA(c.a);
    r.setB(c.b);
    r.setC(c.c);
    EXPECT_EQ(sw->evaluate(expr), c.holds) << c.text << " a0=" << c.a[0];
  }
  // One UI parameter per named bridge, however many conditions name it.
  int params = 0;
  for (CObject* child : sw->getChildren()) params += dynamic_cast<CUIParam*>(child) != nullptr;
  EXPECT_EQ(params, 3);
}

TEST(StateSwitch, BadConditionTextsGiveTheirMessages) {
  SwitchRig r;
  CStateSwitch* plain = r.buildOk({}, {});
  ASSERT_NE(plain, nullptr);
  const struct {
    const char* text;
    bool withDefault;
    const char* message;
  } cases[] = {
      {"ui.bridge=1=2", false, "Invalid 'if' attribute syntax."},
      {"ui.bridge=1 !2", false,
       "The '!' sign is only allowed before the list of values: '1 !2'"},
      {"ui.bridge=1 x", false, "Invalid integer value 'x'"},
      {"5", false, "Default bridge name is not set."},
      {"ui.bridge=", true, "Invalid integer value 'ui.bridge'"},
      {"|", false, "Condition group list cannot be empty: '|'"},
      {"ui.bridge=1|&", false, "Condition list cannot be empty: '&'"},
      {"ui.bridge=!", false, "Value list cannot be empty: 'ui.bridge=!'"},
  };
  for (const auto& c : cases) {
    CStateSwitch* sw = plain;
    if (c.withDefault) {
      plain->destroy();
      sw = plain = r.buildOk({{"bridge", "ui.bridge"}}, {});
      ASSERT_NE(sw, nullptr);
    }
    CStateSwitch::CExpression expr;
    EXPECT_EQ(errorText(sw->buildExpression(CString(c.text), expr)), c.message) << c.text;
  }
  // A name that is no bridge fails with the lookup's error.
  CStateSwitch::CExpression expr;
  EXPECT_NE(errorText(plain->buildExpression(CString("ui.probe=1"), expr)).find("ui.probe"),
            std::string::npos);
}

TEST(StateSwitch, AConditionOnAnUnknownParameterHoldsAndIsLogged) {
  SwitchRig r;
  CStateSwitch* sw = r.buildOk({}, {});
  ASSERT_NE(sw, nullptr);
  CStateSwitch::CExpression expr;
  auto* group = poolNew<CStateSwitch::CGroup>();
  expr.groups.add(group);
  auto* cond = poolNew<CStateSwitch::CCondition>();
  cond->name = CString("nope");
  cond->values.add(1);
  group->conditions.add(cond);
  test::CaptureLog log;
  EXPECT_TRUE(sw->evaluate(expr));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "No UIParam for nope // ui.switch");
  // No groups: nothing holds.
  EXPECT_FALSE(sw->evaluate(CStateSwitch::CExpression()));
}

TEST(StateSwitch, StatesFollowTheParameter) {
  SwitchRig r;
  CStateSwitch* sw = r.buildOk(
      {{"bridge", "ui.bridge"}},
      {{{"if", "ui.bridge=0"}, {"state-target", "^probe"}, {"state-attrs", "is-hidden"},
        {"is-hidden", "true"}},
       {{"state-target", "^probe"}, {"state-attrs", "is-hidden"}, {"is-hidden", "0"}}});
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(r.probeAttr("is-hidden"), "true");
  r.setA({1, 0, 0});
  EXPECT_EQ(r.probeAttr("is-hidden"), "0");
  r.setA({0, 0, 0});
  EXPECT_EQ(r.probeAttr("is-hidden"), "true");
}

TEST(StateSwitch, UnconditionalStatesMergeAndTextsAreTyped) {
  SwitchRig r;
  test::make(r.ui, "ui:param-data", "knob");
  CObject* knob1 = test::make(r.ui, "ui:param-data", "knob");
  ASSERT_NE(knob1, nullptr);
  ASSERT_EQ(test::str(knob1->getFullName()), "ui.knob#1");
  CStateSwitch* sw = r.buildOk(
      {}, {{{"state-target", "^probe"}, {"state-attrs", "x y"}, {"x", "true"}, {"y", "12"}},
           {{"state-target", "^probe"}, {"state-attrs", "y z  w"}, {"y", "1.0"}, {"z", "-3"}},
           {{"state-target", "^knob ^knob#1"}, {"state-attrs", "v"}, {"v", "on"}}});
  ASSERT_NE(sw, nullptr);
  EXPECT_TRUE(sw->conditionalStates().count() == 0);
  const struct {
    CObject* object;
    const char* name;
    CAttrValue::Kind kind;
    const char* text;
  } cases[] = {
      {r.probe, "x", CAttrValue::kBool, "true"},  {r.probe, "y", CAttrValue::kString, "1.0"},
      {r.probe, "z", CAttrValue::kInt, "-3"},     {r.probe, "w", CAttrValue::kEmpty, ""},
      {r.ui->findChild(CString("knob")), "v", CAttrValue::kString, "on"},
      {knob1, "v", CAttrValue::kString, "on"},
  };
  for (const auto& c : cases) {
    auto* node = c.object->attributes().find(CString(c.name));
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(node->value.kind(), c.kind) << c.name;
    EXPECT_EQ(test::str(c.object->getAttrString(CString(c.name))), c.text) << c.name;
  }
}

TEST(StateSwitch, HoldingStatesApplyInOrderAndTheLaterWins) {
  SwitchRig r;
  CStateSwitch* sw = r.buildOk(
      {}, {{{"if", "ui.bridge=1"}, {"state-target", "^probe"}, {"state-attrs", "p q"}, {"p", "first"},
            {"q", "first"}},
           {{"if", "ui.b=2"}, {"state-target", "^probe"}, {"state-attrs", "q"}, {"q", "second"}},
           {{"state-target", "^probe"}, {"state-attrs", "p q"}, {"p", "none"}, {"q", "none"}}});
  ASSERT_NE(sw, nullptr);
  const struct {
    double a, b;
    const char *p, *q;
  } cases[] = {{0, 0, "none", "none"},
               {1, 0, "first", "first"},
               {0, 2, "first", "second"},  // a state that stops holding is not undone
               {1, 2, "first", "second"},
               {0, 0, "none", "none"}};
  for (const auto& c : cases) {
    r.setB(c.b);
    r.setA({c.a, 0, 0});
    EXPECT_EQ(r.probeAttr("p"), c.p) << c.a << " " << c.b;
    EXPECT_EQ(r.probeAttr("q"), c.q) << c.a << " " << c.b;
  }
}

TEST(StateSwitch, BadStateDeclarationsFailTheBuild) {
  const struct {
    Attrs state;
    const char* message;
  } cases[] = {
      {{{"state-target", "^probe"}, {"state-attrs", "if"}},
       "Reserved attribute name specified in state-attrs in ui.switch.s0"},
      {{{"state-target", "^probe"}, {"state-attrs", "x state-target"}},
       "Reserved attribute name specified in state-attrs in ui.switch.s0"},
      {{{"state-target", "^probe"}}, "Both state-attrs and state-tag are empty in ui.switch.s0"},
      {{{"if", "ui.bridge=1 x"}, {"state-attrs", "x"}}, "Invalid integer value 'x'"},
  };
  for (const auto& c : cases) {
    SwitchRig r;
    CStateSwitch* sw = nullptr;
    CError* e = r.build(sw, {}, {c.state});
    ASSERT_NE(e, nullptr) << c.message;
    // The first line is the innermost message.
    EXPECT_EQ(errorText(e), c.message);
  }
}

TEST(StateSwitch, AChangeDuringStartUpWaitsForTheForcedApplication) {
  SwitchRig r;
  CStateSwitch* sw = nullptr;
  ASSERT_EQ(r.build(sw, {},
                    {{{"type", "ui:ui-param"}, {"bridge", "ui.bridge"}},
                     {{"if", "ui.bridge=1"}, {"state-target", "^probe"}, {"state-attrs", "seen"},
                      {"seen", "yes"}}},
                    false),
            nullptr);
  r.setA({1, 0, 0});
  EXPECT_EQ(r.probe->attributes().find(CString("seen")), nullptr);
  ASSERT_EQ(sw->initChilds(), nullptr);
  EXPECT_EQ(r.probeAttr("seen"), "yes");
}

TEST(StateSwitch, AStateTagReplacesTheTargetsOnce) {
  SwitchRig r;
  CObject* old = test::make(r.ui, "ui:param-data", "panel");
  ASSERT_NE(old, nullptr);
  CStateSwitch* sw = r.buildOk(
      {{"target", "^panel ^missing"}},
      {{{"if", "ui.bridge=1 2"}, {"state-tag", "ptest:replacement"}},
       {{"state-target", "^probe"}, {"state-attrs", "n"}, {"n", "0"}}});
  ASSERT_NE(sw, nullptr);
  EXPECT_EQ(r.ui->findChild(CString("panel")), old);
  test::CaptureLog log;
  r.setA({1, 0, 0});
  CObject* replaced = r.ui->findChild(CString("panel"));
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(test::str(replaced->getAttrString(CString("marker"))), "new");
  EXPECT_EQ(test::str(sw->currentStateTag()), "ptest:replacement");
  // The unresolvable target is skipped with a line.
  bool logged = false;
  for (const auto& l : log.lines) logged = logged || l.find("^missing") != std::string::npos;
  EXPECT_TRUE(logged);
  // The same tag again: the object stays.
  replaced->setAttr(CString("mark"), CString("kept"), true);
  r.setA({2, 0, 0});
  ASSERT_NE(r.ui->findChild(CString("panel")), nullptr);
  EXPECT_EQ(test::str(r.ui->findChild(CString("panel"))->getAttrString(CString("mark"))), "kept");
}

TEST(StateSwitch, ATagWithoutTemplateFailsAndLeavesNoDanglingTarget) {
  SwitchRig r;
  test::make(r.ui, "ui:param-data", "panel");
  r.setA({1, 0, 0});
  CStateSwitch* sw = nullptr;
  CError* e = r.build(sw, {{"target", "^panel"}},
                      {{{"if", "ui.bridge=1"}, {"state-tag", "ptest:no-such-template"}}});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(errorText(e), "Run-time template 'ptest:no-such-template' does not exist.");
  EXPECT_EQ(r.ui->findChild(CString("panel")), nullptr);
  EXPECT_TRUE(sw->currentStateTag().isEmpty());
  // Applying again reaches nothing destroyed: the target names nothing now.
  test::CaptureLog log;
  EXPECT_EQ(sw->applyStates(true), nullptr);
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
}  // namespace zun
