// The attribute doubler: targets resolved once at init, every "value" copied as text
// into each target's attribute, errors stopping the copy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAttrDoubler.h"
#include "CClassInfo.h"
#include "support/AppTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

std::vector<std::string> g_journal;

CError* sinkSetter(CObject* o, CAttrValue* v) {
  g_journal.push_back(utf8(o->getName()) + "=" + utf8(v->getString()));
  return nullptr;
}

// Refuses on the object named "b", records elsewhere.
CError* failSetter(CObject* o, CAttrValue* v) {
  if (utf8(o->getName()) != "b") {
    g_journal.push_back(utf8(o->getName()) + "!" + utf8(v->getString()));
    return nullptr;
  }
  return CError::make(nullptr, CString("test"), 1, CString(),
                      CString("@zunstr_test_fail Setter refused."));
}

void registerSink() {
  ensureTypes();
  if (CTypeRegistry::find(CString("test:sink"))) return;
  {
    static const CCreatorEntry table[] = {{"test:sink", &CObject::create,
                                           [](CClassInfo* info) {
                                             CObject::registerHandlers(info);
                                             info->addSetter("v", &sinkSetter);
                                             info->addSetter("fail", &failSetter);
                                           }},
                                          {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(table));
  }
}

struct Tree {
  Tree() {
    registerSink();
    g_journal.clear();
    root = makeRoot();
    for (const char* n : {"a", "b", "c"}) {
      CObject* o = nullptr;
      EXPECT_EQ(makeChild(root, "test:sink", n, {}, &o), nullptr);
    }
  }
  ~Tree() { root->destroy(); }
  CObject* root = nullptr;
};

}  // namespace

TEST(AttrDoubler, CopiesValueToEveryTargetAtLoadAndOnEveryChange) {
  Tree t;
  CObject* d = nullptr;
  ASSERT_EQ(makeChild(t.root, "core:attr-doubler", "dbl",
                      {{"target", "  a   b "}, {"attr", "v"}, {"value", "true"}}, &d),
            nullptr);
  auto* doubler = dynamic_cast<CAttrDoubler*>(d);
  ASSERT_NE(doubler, nullptr);
  EXPECT_EQ(doubler->targets().count(), 2);
  // The first copy is made by the queued setter once the targets are known.
  EXPECT_EQ(g_journal, (std::vector<std::string>{"a=true", "b=true"}));
  CObject* a = t.root->findObject(CString("a"));
  ASSERT_NE(a->attributes().find("v"), nullptr);
  EXPECT_EQ(a->attributes().find("v")->value.kind(), CAttrValue::kBool);
  g_journal.clear();
  // A number reaches the targets as its text form, typed again there.
  ASSERT_EQ(d->setAttrDouble(CString("value"), 0.5, true), nullptr);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"a=0.5000", "b=0.5000"}));
  g_journal.clear();
  ASSERT_EQ(d->setAttrInt(CString("value"), 3, true), nullptr);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"a=3", "b=3"}));
  EXPECT_EQ(a->attributes().find("v")->value.kind(), CAttrValue::kInt);
  // A pointer has no text form: the targets receive the empty text.
  g_journal.clear();
  int x = 0;
  ASSERT_EQ(d->setAttrPointer(CString("value"), &x, true), nullptr);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"a=", "b="}));
}

TEST(AttrDoubler, TargetNamingFaults) {
  struct Case {
    const char* target;
    const char* message;
  } cases[] = {
      {"", "No target objects specified."},
      {"    ", "No target objects specified."},
      {"a missing c", "Target object 'missing' not found."},
  };
  for (const Case& c : cases) {
    Tree t;
    CError* e = makeChild(t.root, "core:attr-doubler", "dbl",
                          {{"target", c.target}, {"attr", "v"}, {"value", "1"}});
    ASSERT_NE(e, nullptr) << c.target;
    // The doubler names itself in its location line.
    EXPECT_NE(utf8(CError::getText(e)).find("Sources/Core/CAttrDoubler"),
              std::string::npos);
    EXPECT_EQ(takeMessage(e), c.message) << c.target;
    EXPECT_TRUE(g_journal.empty());
  }
}

TEST(AttrDoubler, SameTargetTwiceReceivesTheValueTwice) {
  Tree t;
  ASSERT_EQ(makeChild(t.root, "core:attr-doubler", "dbl",
                      {{"target", "c c"}, {"attr", "v"}, {"value", "7"}}),
            nullptr);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"c=7", "c=7"}));
}

TEST(AttrDoubler, SetterErrorStopsTheCopyAndEarlierTargetsKeepTheValue) {
  Tree t;
  CObject* d = nullptr;
  ASSERT_EQ(
      makeChild(t.root, "core:attr-doubler", "dbl", {{"target", "a b c"}, {"attr", "fail"}}, &d),
      nullptr);
  g_journal.clear();
  CError* e = d->setAttr(CString("value"), CString("x"), true);
  EXPECT_EQ(takeMessage(e), "Setter refused.");
  EXPECT_EQ(g_journal, (std::vector<std::string>{"a!x"}));
  EXPECT_EQ(utf8(t.root->findObject(CString("a"))->getAttrString("fail")), "x");
  EXPECT_EQ(t.root->findObject(CString("c"))->attributes().find("fail"), nullptr);
}

TEST(AttrDoubler, AbsentAttrAndReadOnlyTargetsCopyNothing) {
  Tree t;
  CObject* a = t.root->findObject(CString("a"));
  a->setReadOnly(true);
  CObject* d = nullptr;
  ASSERT_EQ(makeChild(t.root, "core:attr-doubler", "dbl", {{"target", "a b"}, {"value", "1"}}, &d),
            nullptr);
  EXPECT_TRUE(g_journal.empty());
  CObject* d2 = nullptr;
  ASSERT_EQ(makeChild(t.root, "core:attr-doubler", "dbl2",
                      {{"target", "a b"}, {"attr", "v"}, {"value", "2"}}, &d2),
            nullptr);
  EXPECT_EQ(g_journal, (std::vector<std::string>{"b=2"}));
  EXPECT_EQ(a->attributes().find("v"), nullptr);
}
