// Value lists: the empty entry, manual items, the capacity cut, titles cut at the
// separator, change detection before "values-changed", "value-list-ready" once, setValues,
// the "[N/A]" mark, and which events each of the two types answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CClassRegistration.h"
#include "CNotifyServer.h"
#include "CValueListAudio.h"
#include "CZunMemAllocator.h"
#include "TestTree.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"

namespace zun {
namespace value_list_test {

using test::str;

// A list whose fill step appends the entries the test sets.
class FilledList : public CValueList {
public:
  static CObject* create() { return poolNew<FilledList>(); }
  CError* updateValues(CStringList& out) override {
    if (CError* e = CValueList::updateValues(out)) return e;
    for (const auto& s : entries) out.add(CString(s.c_str()));
    return nullptr;
  }
  std::vector<std::string> entries;
};

// Counts the events of the lists it watches.
class Counter : public CObject {
public:
  static CObject* create() { return poolNew<Counter>(); }
  static void registerHandlers(CClassInfo* info) {
    CObject::registerHandlers(info);
    CClassRegistration<Counter, kUnlocatedPath, CRegErrors::kPassed> r(info);
    r.handler<&Counter::onChanged>("on-changed");
    r.handler<&Counter::onReady>("on-ready");
  }
  void onChanged() { ++changed; }
  void onReady() { ++ready; }
  void watch(const CString& fullName) {
    listenObject(fullName, CString("values-changed"), CString("on-changed"));
    listenObject(fullName, CString("value-list-ready"), CString("on-ready"));
  }
  int changed = 0;
  int ready = 0;
};

const CCreatorEntry kTypes[] = {
    {"ltest:filled", &FilledList::create, &CValueList::registerHandlers},
    {"ltest:counter", &Counter::create, &Counter::registerHandlers},
    {nullptr, nullptr, nullptr},
};

// Events reach their listeners through the event bridge above them: everything lives
// below "ui", as in an editor.
struct Tree {
  CObject* root = nullptr;
  CObject* ui = nullptr;
  Counter* counter = nullptr;
  Tree() {
    static const bool done = [] {
      // With a shared object the tree stays writable after init.
      test::ensureLoopEnvironment();
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)done;
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    CObject* o = nullptr;
    CError::free(ui->addChild(&o, CString("ltest:counter"), CString("counter"), false));
    counter = static_cast<Counter*>(o);
  }
  ~Tree() { root->destroy(); }

  // A list with its attributes and manual children ({tag, attribute, value}), watched by
  // the counter, fully initialised.
  template <typename T = CValueList>
  T* list(const char* type, std::vector<std::pair<const char*, const char*>> attrs,
          std::vector<std::vector<std::string>> children = {},
          std::vector<std::string> entries = {}) {
    test::CChildWay way;
    way.afterAdd = [&](CObject* o) {
      if (auto* filled = dynamic_cast<FilledList*>(o)) filled->entries = entries;
      counter->watch(o->getFullName());
    };
    way.makeChildren = [&](CObject* o) -> CError* {
      for (const auto& c : children) {
        test::CTreeAttrs item;
        if (c.size() > 2) item.push_back({c[1], c[2]});
        CObject* child = nullptr;
        if (CError* e = test::buildChild(child, o, c[0].c_str(), "item", item)) return e;
      }
      return nullptr;
    };
    return dynamic_cast<T*>(test::makeChild(ui, type, "list", attrs, nullptr, way));
  }
};

std::vector<std::string> texts(const CStringList& l) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < l.count(); ++i) out.push_back(str(l.at(i)));
  return out;
}

TEST(ValueList, TheEmptyEntryAndTheCapacityCut) {
  Tree t;
  auto* l = t.list<FilledList>("ltest:filled", {{"add-empty-value", "true"}, {"max-capacity", "2"}},
                               {}, {"a", "b", "c", "d", "e"});
  EXPECT_EQ(texts(l->titles()), (std::vector<std::string>{"---", "a", "b"}));
  EXPECT_EQ(l->fixedCount(), 1);
  // Zero or less never cuts.
  EXPECT_EQ(l->setAttr(CString("max-capacity"), CString("-1"), true), nullptr);
  EXPECT_EQ(l->titles().count(), 6);
}

TEST(ValueList, ManualItemsArePendingTextsBetweenParagraphs) {
  Tree t;
  const std::vector<std::vector<std::string>> manual = {
      {"content", "value", "p"}, {"ui:textview-br"},
      {"content", "value", "q"}, {"ui:textview-p", "content", "r"},
      {"content", "value", "s"}, {"core:object", "value", "ignored"}};
  auto* plain = t.list("ui:value-list-manual", {}, manual);
  EXPECT_EQ(texts(plain->items()), (std::vector<std::string>{"p[BR]qr", "s"}));
  // Counted as fixed entries, they survive the capacity.
  Tree t2;
  auto* fixed = t2.list<FilledList>(
      "ltest:filled", {{"is-add-manual-items", "true"}, {"max-capacity", "1"}}, manual, {"x", "y"});
  EXPECT_EQ(texts(fixed->items()), (std::vector<std::string>{"p[BR]qr", "s", "x"}));
}

TEST(ValueList, TitlesAreCutBeforeTheLastSeparator) {
  Tree t;
  auto* l = t.list<FilledList>("ltest:filled", {{"separator-char", ";"}}, {},
                               {"Low;1", "Mid;High;x", "Plain"});
  EXPECT_EQ(texts(l->titles()), (std::vector<std::string>{"Low", "Mid;High", "Plain"}));
  EXPECT_EQ(texts(l->items()), (std::vector<std::string>{"Low;1", "Mid;High;x", "Plain"}));
  Tree t2;
  auto* none = t2.list<FilledList>("ltest:filled", {}, {}, {"Low;1"});
  EXPECT_EQ(texts(none->titles()), texts(none->items()));
}

TEST(ValueList, OnlyARealChangeIsAnnounced) {
  Tree t;
  auto* l = t.list<FilledList>("ltest:filled", {{"separator-char", ";"}}, {}, {"A;1", "B;2"});
  EXPECT_EQ(t.counter->ready, 1);
  EXPECT_EQ(t.counter->changed, 1);
  EXPECT_EQ(l->runEvent(CString("update-values")), nullptr);
  EXPECT_EQ(t.counter->changed, 1);  // the same entries
  l->entries = {"A;1", "B;3"};       // same titles, another value part
  EXPECT_EQ(l->runEvent(CString("update-values")), nullptr);
  EXPECT_EQ(t.counter->changed, 2);
  EXPECT_EQ(l->setValues(CStringList()), nullptr);  // always announced
  EXPECT_EQ(t.counter->changed, 3);
  EXPECT_EQ(l->titles().count(), 0);
  EXPECT_EQ(l->items().count(), 0);
  EXPECT_EQ(t.counter->ready, 1);
}

TEST(ValueList, TheAvailabilityMark) {
  const struct {
    const char* title;
    bool available;
    const char* result;
  } cases[] = {
      {"[N/A]Low", true, "Low"},
      {"Low", false, "[N/A]Low"},
      {"Low", true, "Low"},
      {"[N/A]Low", false, "[N/A]Low"},
      {"[IMG=is.button#HR:Action]", false, "[IMG=is.button#HR:Action]"},
      {"[IMG=is.button#HR:Action]", true, "[IMG=is.button#HR:Action]"},
      {"[N/ALow", true, "[N/ALow"},
      {"[N/ALow", false, "[N/A][N/ALow"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str(CValueList::setTitleAvailable(CString(c.title), c.available)), c.result)
        << c.title << " " << c.available;
  EXPECT_FALSE(CValueList::isTitleAvailable(CString("[IMG=is.button#HR:Action]")));
  EXPECT_FALSE(CValueList::isTitleAvailable(CString("[N/A]x")));
  EXPECT_TRUE(CValueList::isTitleAvailable(CString("x")));
}

TEST(ValueList, TheAudioListAlsoAnswersGroupChanges) {
  Tree t;
  auto* manual = t.list("ui:value-list-manual", {});
  CAttrMap data;
  data.findOrInsert("index")->value.setInt(2);
  CError* e = manual->runEvent(CString("group-change"), data);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(str(e->lines().at(0)), "Unknown event 'group-change'.");
  CError::free(e);
  EXPECT_EQ(manual->runEvent(CString("update-values")), nullptr);

  Tree t2;
  auto* audio =
      t2.list<CValueListAudio>("ui:value-list", {{"mode", "manual"}, {"value-count", "3"}});
  EXPECT_EQ(audio->groupIndex(), -1);
  EXPECT_EQ(audio->valueCount(), 3);
  EXPECT_EQ(audio->runEvent(CString("group-change"), data), nullptr);
  EXPECT_EQ(audio->groupIndex(), 2);
  EXPECT_EQ(audio->runEvent(CString("update-values")), nullptr);
  EXPECT_EQ(audio->setAttr(CString("routing-label-show-all-groups"), CString("true"), true),
            nullptr);
  EXPECT_TRUE(audio->isRoutingLabelShowAllGroups());
}

}  // namespace value_list_test
}  // namespace zun
