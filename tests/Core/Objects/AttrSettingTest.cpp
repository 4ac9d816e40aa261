// Attribute setting: brace references, queued and immediate setters, scheme links.

#include <gtest/gtest.h>

#include <string>

#include "CObject.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

class AttrSetting : public ::testing::Test {
protected:
  void SetUp() override {
    journal().clear();
    root = makeRoot();
    parent = add(root, "test:recorder", "parent");
    obj = add(parent, "test:recorder", "obj");
  }
  void TearDown() override { root->destroy(); }

  std::string set(CObject* o, const char* name, const char* text, bool now = true) {
    CError* e = o->setAttr(CString(name), CString(text), now);
    EXPECT_EQ(e, nullptr) << takeMessage(e);
    return str(o->getAttrString(CString(name)));
  }

  CObject* root;
  CObject* parent;
  CObject* obj;
};

}  // namespace

TEST_F(AttrSetting, References) {
  set(root, "title", "Root");
  set(parent, "color", "red");
  set(obj, "own", "mine");
  set(root, "w", "1");
  CError::free(root->setAttrDouble(CString("d"), 1.0, true));
  CError::free(parent->setAttrPointer(CString("ptr"), this, true));
  struct Case {
    const char* text;
    const char* stored;
  } cases[] = {
      {"{/^ title?Untitled}", "Root"},
      {"{/^ missing?Untitled}", "Untitled"},
      {"{/^ bridge?}", ""},
      {"{/nowhere title?none}", "none"},
      {"{color}", "red"},
      {"{@color?x}", "x"},
      {"{@own}", "mine"},
      {"{unknown}.c", ".c"},
      {"{full-name}.c", "parent.obj.c"},
      {"{d}", "1.0000"},
      {"{ptr?fallback}", ""},
      {"{/^^ w}-{/^ color}", "1-red"},
      {"a{b", "a{b"},
      {"{color} and {", "{color} and {"},
      {"{color}}{", "{color}}{"},
      {"x{color", "x{color"},
      {"{/shared::x y?def}", "def"},
  };
  for (const Case& c : cases) EXPECT_EQ(set(obj, "probe", c.text), c.stored) << c.text;
  // The attribute being set: its current value on the object first, then the ancestors.
  EXPECT_EQ(set(obj, "color", "{?1.0}"), "red");
  EXPECT_EQ(set(obj, "size", "{?1.0}"), "1.0");
  EXPECT_EQ(set(obj, "title", "{/^??}"), "Root");
  EXPECT_EQ(set(obj, "nothing", "{/^??}"), "?");
  // Nested: the inner reference is replaced first.
  set(parent, "which", "color");
  EXPECT_EQ(set(obj, "probe", "{/^ {which}}"), "red");
}

TEST_F(AttrSetting, ExpandedTextIsTyped) {
  set(parent, "n", "42");
  set(parent, "t", "true");
  set(parent, "f", "1.5");
  obj->setAttr(CString("x"), CString("{n}"), true);
  EXPECT_EQ(obj->attributes().find("x")->value.kind(), CAttrValue::kInt);
  obj->setAttr(CString("x"), CString("{t}"), true);
  EXPECT_EQ(obj->attributes().find("x")->value.kind(), CAttrValue::kBool);
  obj->setAttr(CString("x"), CString("{f}"), true);
  EXPECT_EQ(obj->attributes().find("x")->value.kind(), CAttrValue::kString);
  obj->setAttr(CString("x"), CString("{none}"), true);
  EXPECT_EQ(obj->attributes().find("x")->value.kind(), CAttrValue::kEmpty);
}

TEST_F(AttrSetting, LiteralTextIsData) {
  set(parent, "color", "red");
  ASSERT_EQ(obj->setAttrLiteral(CString("preset-name"), CString("My {color} 007"), true), nullptr);
  EXPECT_EQ(str(obj->getAttrString("preset-name")), "My {color} 007");
  ASSERT_EQ(obj->setAttrLiteral(CString("a"), CString("true"), true), nullptr);
  EXPECT_EQ(obj->attributes().find("a")->value.kind(), CAttrValue::kString);
  EXPECT_EQ(journal().back(), "set a=true");
}

TEST_F(AttrSetting, EndlessExpansionIsAnError) {
  // A value that reaches the map without expansion and brings itself in again.
  obj->attributes().findOrInsert("loop")->value.setLiteralString(CString("{loop}"));
  CError* e = obj->setAttr(CString("x"), CString("{loop}"), true);
  EXPECT_EQ(takeMessage(e), "Attribute 'x' brings in references without end.");
}

TEST_F(AttrSetting, ExpansionCannotGrowPastTheBound) {
  const int32_t limit = CObject::kMaxExpandedLength;
  const auto repeat = [](const char* piece, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; ++i) s += piece;
    return s;
  };
  const std::string tooLong =
      "Attribute 'x' expands past " + std::to_string(limit) + " characters.";
  struct Case {
    const char* what;
    std::string before;  // the value "{}" brings in
    std::string text;
    std::string result;  // empty: refused, the value stays as it was
  } cases[] = {
      {"reaches the bound exactly", std::string(limit / 2, 'a'), "{}{}",
       std::string(limit, 'a')},
      {"one character past it", std::string(limit / 2, 'a'), "{}{}b", ""},
      {"a value that multiplies itself", "true", repeat("{}", 512), repeat("true", 512)},
      {"a long text that does not grow", "a", std::string(limit, 'c') + "{missing}",
       std::string(limit, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    obj->attributes().findOrInsert("x")->value.setLiteralString(CString(c.before.c_str()));
    CError* e = obj->setAttr(CString("x"), CString(c.text.c_str()), true);
    if (c.result.empty()) {
      EXPECT_EQ(takeMessage(e), tooLong);
      EXPECT_EQ(str(obj->getAttrString("x")), c.before);
    } else {
      EXPECT_EQ(e, nullptr) << takeMessage(e);
      EXPECT_EQ(str(obj->getAttrString("x")), c.result);
    }
  }
  // Set again and again, a self-reference stops at the bound instead of multiplying.
  obj->attributes().findOrInsert("x")->value.setLiteralString(CString("true"));
  const CString doubling(repeat("{}", 512).c_str());
  for (int i = 0; i < 10; ++i) {
    CError::free(obj->setAttr(CString("x"), doubling, true));
    EXPECT_LE(obj->getAttrString("x").length(), limit);
  }
  EXPECT_EQ(str(obj->getAttrString("x")), repeat("true", 512));
}

TEST_F(AttrSetting, QueuedSettersRunNewestFirstOnce) {
  set(obj, "a", "1", false);
  set(obj, "b", "2", false);
  set(obj, "c", "3", false);
  set(obj, "a", "4", false);
  set(obj, "plain", "5", false);  // no setter: stored, never queued
  EXPECT_TRUE(journal().empty());
  ASSERT_EQ(obj->runPendingAttrs(), nullptr);
  EXPECT_EQ(journal(), (std::vector<std::string>{"set c=3", "set b=2", "set a=4"}));
  journal().clear();
  ASSERT_EQ(obj->runPendingAttrs(), nullptr);
  EXPECT_TRUE(journal().empty());
  // applyNow runs the setter before the call returns.
  set(obj, "b", "now");
  EXPECT_EQ(journal(), (std::vector<std::string>{"set b=now"}));
}

TEST_F(AttrSetting, FailingSetterDropsTheRestOfTheQueue) {
  set(obj, "a", "1", false);
  set(obj, "fail", "x", false);
  set(obj, "c", "3", false);
  CError* e = obj->runPendingAttrs();
  const auto lines = errorLines(e);
  CError::free(e);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "setter failed");
  const std::string location = "Sources/Core/CObjectAttrs( ";
  EXPECT_EQ(lines.back().substr(0, location.size()), location);
  EXPECT_EQ(journal(), (std::vector<std::string>{"set c=3", "set fail"}));
  journal().clear();
  ASSERT_EQ(obj->runPendingAttrs(), nullptr);
  EXPECT_TRUE(journal().empty());
  // The dropped value is not marked queued any more: it can be queued again.
  set(obj, "a", "1", false);
  ASSERT_EQ(obj->runPendingAttrs(), nullptr);
  EXPECT_EQ(journal(), (std::vector<std::string>{"set a=1"}));
}

TEST_F(AttrSetting, ApplyAttributesRunsGreaterKeyFirst) {
  CAttrMap map;
  map.findOrInsert("a")->value.setFromString("x");
  map.findOrInsert("b")->value.setInt(2);
  ASSERT_EQ(obj->applyAttributes(map, true), nullptr);
  EXPECT_EQ(journal(), (std::vector<std::string>{"set b=2", "set a=x"}));
}

TEST_F(AttrSetting, ReadOnlyAndEmptyNameChangeNothing) {
  obj->setReadOnly(true);
  EXPECT_EQ(obj->setAttr(CString("a"), CString("1"), true), nullptr);
  EXPECT_EQ(obj->setAttrInt(CString("a"), 1, true), nullptr);
  EXPECT_EQ(obj->attributes().find("a"), nullptr);
  obj->setReadOnly(false);
  EXPECT_EQ(obj->setAttr(CString(), CString("1"), true), nullptr);
  EXPECT_EQ(obj->setAttrDouble(CString(), 1.0, true), nullptr);
  EXPECT_TRUE(journal().empty());
}

TEST_F(AttrSetting, TypedAccess) {
  EXPECT_EQ(obj->getAttrInt("absent"), 0);
  EXPECT_EQ(obj->getAttrDouble("absent"), 0.0);
  EXPECT_FALSE(obj->getAttrBool("absent"));
  EXPECT_EQ(&obj->getAttrString("absent"), &CString::empty());
  EXPECT_EQ(obj->attributes().find("absent"), nullptr);
  ASSERT_EQ(obj->setAttrInt(CString("a"), 7, true), nullptr);
  EXPECT_EQ(str(obj->getAttrString("a")), "7");
  ASSERT_EQ(obj->setAttrDouble(CString("a"), 7.5, true), nullptr);
  EXPECT_EQ(str(obj->getAttrString("a")), "7.5000");
  EXPECT_EQ(journal(), (std::vector<std::string>{"set a=7", "set a=7.5000"}));
  journal().clear();
  ASSERT_EQ(obj->setAttrInt(CString("b"), 1, false), nullptr);
  ASSERT_EQ(obj->setAttrInt(CString("b"), 2, false), nullptr);
  ASSERT_EQ(obj->runPendingAttrs(), nullptr);
  EXPECT_EQ(journal(), (std::vector<std::string>{"set b=2"}));
  int target = 0;
  ASSERT_EQ(obj->setAttrPointer(CString("p"), &target, true), nullptr);
  EXPECT_EQ(obj->attributes().find("p")->value.getPointer(), &target);
  // A wide key is found by a literal with the same code points.
  const char32_t wideKey[] = U"wide";
  obj->attributes()
      .findOrInsert(CString(reinterpret_cast<const uint32_t*>(wideKey)))
      ->value.setInt(9);
  EXPECT_EQ(obj->getAttrInt("wide"), 9);
}

TEST_F(AttrSetting, TypedSetterErrorsCarryTheirLocations) {
  struct Case {
    CError* (*set)(CObject*);
    const char* last;
  } cases[] = {
      {[](CObject* o) { return o->setAttrInt(CString("fail"), 1, true); },
       "Sources/Core/CObject( 1192 ) // parent.obj"},
      {[](CObject* o) { return o->setAttrDouble(CString("fail"), 1.0, true); },
       "Sources/Core/CObject( 1175 ) // parent.obj"},
      {[](CObject* o) { return o->setAttrPointer(CString("fail"), o, true); },
       "Sources/Core/CObject( 1221 ) // parent.obj"},
  };
  for (const Case& c : cases) {
    CError* e = c.set(obj);
    const auto lines = errorLines(e);
    CError::free(e);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "setter failed");
    EXPECT_EQ(lines[3], "Sources/Core/CObject( 1775 ) // parent.obj");
    EXPECT_EQ(lines[4], c.last);
  }
  // The value stays stored after the setter's error.
  EXPECT_EQ(obj->attributes().find("fail")->value.getPointer(), obj);
}

TEST_F(AttrSetting, SchemeReferenceLinksUserToScheme) {
  set(parent, "color", "red");
  EXPECT_EQ(set(obj, "a", "{*/^ color?unused}"), "red");
  EXPECT_NE(parent->schemeUsers().find(obj), nullptr);
  EXPECT_NE(obj->usedSchemes().find(parent), nullptr);
  journal().clear();
  set(parent, "color", "blue");
  EXPECT_EQ(str(obj->getAttrString("a")), "blue");
  EXPECT_EQ(journal(), (std::vector<std::string>{"set a=blue"}));
  // Setting the user's attribute does not end the link.
  set(obj, "a", "green");
  set(parent, "color", "black");
  EXPECT_EQ(str(obj->getAttrString("a")), "black");
  // Two attributes following the same scheme attribute: only the last one set follows.
  set(obj, "b", "{*/^ color}");
  journal().clear();
  set(parent, "color", "white");
  EXPECT_EQ(journal(), (std::vector<std::string>{"set b=white"}));
  EXPECT_EQ(str(obj->getAttrString("a")), "black");
}

TEST_F(AttrSetting, SchemeByBaseNameAndRefusals) {
  CObject* scheme = add(root, "core:object", "palette");
  set(scheme, "hover", "0.5");
  EXPECT_EQ(set(obj, "a", "{*palette hover}"), "0.5");
  EXPECT_NE(scheme->schemeUsers().find(obj), nullptr);
  // One word, the object itself and a read-only scheme register nothing.
  EXPECT_EQ(set(obj, "b", "{*palette}"), "");
  EXPECT_EQ(set(obj, "b", "{*/. a}"), "");
  EXPECT_EQ(obj->schemeUsers().count(), 0);
  scheme->setReadOnly(true);
  EXPECT_EQ(set(parent, "b", "{*/^palette hover}"), "");
  EXPECT_EQ(scheme->schemeUsers().find(parent), nullptr);
  scheme->setReadOnly(false);
  // "scheme" registers but reads empty.
  EXPECT_EQ(set(parent, "c", "{*/^palette scheme}"), "");
  EXPECT_NE(scheme->schemeUsers().find(parent), nullptr);
}

TEST_F(AttrSetting, DeinitEndsSchemeLinks) {
  set(parent, "color", "red");
  set(obj, "a", "{*/^ color}");
  obj->destroy();
  EXPECT_EQ(parent->schemeUsers().count(), 0);
  set(parent, "color", "blue");  // no dangling user
}

TEST_F(AttrSetting, SchemeRingEndsWithAnError) {
  CObject* other = add(root, "test:recorder", "other");
  set(parent, "x", "1");
  set(other, "x", "{*/parent x}");
  // Closing the ring: the store passes to other, which passes it back.
  EXPECT_EQ(takeMessage(parent->setAttr(CString("x"), CString("{*/other x}"), true)),
            "Scheme links of attribute 'x' form a ring.");
  CError* e = parent->setAttr(CString("x"), CString("2"), true);
  const auto lines = errorLines(e);
  CError::free(e);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Scheme links of attribute 'x' form a ring.");
  // Each object's own store happened before the ring was noticed.
  EXPECT_EQ(str(other->getAttrString("x")), "2");
}

TEST_F(AttrSetting, ProcessSchemeAttribute) {
  CObject* scheme = add(root, "core:object", "palette");
  set(scheme, "a", "1");
  set(scheme, "b", "2");
  ASSERT_EQ(obj->processSchemeAttribute(CString("palette a=c b"), true), nullptr);
  EXPECT_EQ(str(obj->getAttrString("c")), "1");
  EXPECT_EQ(str(obj->getAttrString("b")), "2");
  journal().clear();
  set(scheme, "a", "9");
  EXPECT_EQ(journal(), (std::vector<std::string>{"set c=9"}));
  EXPECT_EQ(takeMessage(obj->processSchemeAttribute(CString("/."), true)),
            "Circular scheme '/.' reference.");
  scheme->setReadOnly(true);
  EXPECT_EQ(takeMessage(parent->processSchemeAttribute(CString("palette"), true)),
            "Attaching to read-only scheme 'palette' is an error.");
  scheme->setReadOnly(false);
  EXPECT_EQ(parent->processSchemeAttribute(CString("nothing here"), true), nullptr);
}

TEST_F(AttrSetting, InitAppliesCreationAttributesQueued) {
  CAttrMap creation;
  creation.findOrInsert("a")->value.setFromString("{full-name}!");
  CObject* child = add(obj, "test:recorder", "child");
  CObject* made = nullptr;
  CError::free(
      obj->createChild(&made, CString("test:recorder"), CString("k"), false, &creation, nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(str(made->getAttrString("a")), "parent.obj.k!");
  EXPECT_GE(made->getPhase(), 2u);
  (void)child;
}
