// The control array: objects from the title list or the count, shrinking (hide, then
// release from the last), object values from the values parameter with and without a
// value list, value titles and the "error" state, pop-up picks with undo (one entry for a
// combined pick, unique values), toggling to the default, and the bounds on event indices.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CControlArray.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CValueList.h"
#include "CViewStateData.h"
#include "CZunMemAllocator.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// An object view that notes when it goes.
class JournalView : public CView {
public:
  static CObject* create() { return poolNew<JournalView>(); }
  void detach() override {
    journal().push_back("release " + str(getName()) + " hidden " +
                        std::to_string(getAttrInt("is-hidden")));
    CView::detach();
  }
};

const CCreatorEntry kTypes[] = {
    {"ctest:view", &JournalView::create, &CView::registerHandlers},
    {nullptr, nullptr, nullptr},
};

struct Editor : test::BridgeFixture {
  Editor() : BridgeFixture("param.values") {
    static const bool done = [] {
      test::ensureParamsTestTypes();
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)done;
    test::loadEditorTemplates(root);
    journal().clear();
  }
  // Values 0..9 stored from -1; elements as given.
  void describeValues(std::vector<double> v) {
    describe(test::Desc{.name = "values", .minima = {-1.0}, .maxima = {9.0}, .defaults = {-1.0}});
    values(0, v);
  }
  CValueList* titles(const char* name, std::vector<std::string> entries, const char* sep = "") {
    auto* l = dynamic_cast<CValueList*>(
        test::make(ui, "ui:value-list-manual", name, {{"separator-char", sep}}));
    CStringList v;
    for (const auto& s : entries) v.add(CString(s.c_str()));
    CError::free(l->setValues(v));
    return l;
  }
  CControlArray* array(std::vector<std::pair<const char*, std::string>> attrs, bool valuesParam,
                       CError** failure = nullptr) {
    attrs.push_back({"is-root-view", "true"});
    attrs.push_back({"interface-client", "ui.client"});
    attrs.push_back({"dynlist-value-list-tag", "ui:dynlist-value-list"});
    test::CChildWay way = test::madeWay();
    way.skipEmpty = true;
    way.makeChildren = [&](CObject* o) -> CError* {
      CObject* p = nullptr;
      return valuesParam ? test::tryMake(p, o, "ui:ui-param", "ui-param-values", {{"bridge", "ui.bridge"}}) : nullptr;
    };
    CObject* o = nullptr;
    test::keepOrFail(test::buildChild(o, ui, "ui:control-array", "array", test::attrPairs(attrs), way), failure, "array");
    return dynamic_cast<CControlArray*>(o);
  }
};

bool hasError(CView* v) {
  CViewStateData* d = v->getStateData();
  auto* n = d ? d->activeStates.find(CString("error")) : nullptr;
  return n && n->value;
}

TEST(ControlArray, ObjectsFromTheTitleListAndShrinking) {
  Editor e;
  e.titles("titles", {"A", "B", "C"});
  CControlArray* a = e.array({{"object-tag", "ctest:object"}, {"object-title-list", "ui.titles"}},
                             false);
  ASSERT_EQ(a->objectCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    CView* o = a->object(i);
    EXPECT_EQ(str(o->getName()), "object" + std::to_string(i));
    EXPECT_EQ(o->getAttrInt("object-index"), i);
    EXPECT_EQ(o->getAttrInt("object-index-incr"), i + 1);
    EXPECT_EQ(str(o->getAttrString("object-title")), std::string(1, char('A' + i)));
  }
  ASSERT_EQ(a->setObjectCount(5), nullptr);
  ASSERT_EQ(a->setObjectCount(2), nullptr);
  EXPECT_EQ(a->objectCount(), 2);
  EXPECT_TRUE(journal().empty());  // released later, through the bridge
  CRunLoop::current()->runPending();
  EXPECT_EQ(journal(), (std::vector<std::string>{"release object4 hidden 1",
                                                 "release object3 hidden 1",
                                                 "release object2 hidden 1"}));
  ASSERT_EQ(a->setObjectCount(4), nullptr);
  EXPECT_EQ(str(a->object(3)->getName()), "object3");

  CError* err = nullptr;
  CControlArray* bad = e.array({}, false, &err);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(str(err->lines().at(0)), "Object tag not defined.");
  CError::free(err);
  bad->destroy();
}

TEST(ControlArray, ValuesTitlesAndTheErrorState) {
  Editor e;
  e.describeValues({2, 5, 9});
  {
    CControlArray* a = e.array({{"object-tag", "ctest:object"}, {"object-count", "3"},
                                {"unknown-value-char", "?"}},
                               true);
    EXPECT_EQ(a->getObjectValue(0), 3);  // from the minimum -1
    EXPECT_EQ(a->getObjectValue(2), 10);
    a->destroy();
  }
  // Item values 0, 5, 3: the element's value 2 + 1 = 3 is item 2.
  e.titles("items", {"Zero;0", "Five;5", "[N/A]Three;3", "Nine|x;10"}, ";");
  CControlArray* a = e.array({{"object-tag", "ctest:object"},
                              {"object-count", "3"},
                              {"object-value-list", "ui.items"},
                              {"unknown-value-char", "?"},
                              {"value-separator-char", "|"}},
                             true);
  ASSERT_EQ(a->applyValues(), nullptr);
  EXPECT_EQ(a->getObjectValue(0), 2);
  EXPECT_EQ(str(a->object(0)->getAttrString("object-value-title")), "Three");
  EXPECT_FALSE(hasError(a->object(0)));
  EXPECT_EQ(a->getObjectValue(1), -1);  // 6 is no item's value
  EXPECT_EQ(str(a->object(1)->getAttrString("object-value-title")), "?");
  EXPECT_TRUE(hasError(a->object(1)));
  EXPECT_EQ(str(a->object(2)->getAttrString("object-value-title")), "Nine");
  // A later value with an item removes the state; a disabled array shows no titles.
  e.values(0, {2, 4, 9});
  EXPECT_FALSE(hasError(a->object(1)));
  EXPECT_EQ(str(a->object(1)->getAttrString("object-value-title")), "Five");
  ASSERT_EQ(a->setAttr(CString("is-disabled"), CString("true"), true), nullptr);
  EXPECT_EQ(str(a->object(1)->getAttrString("object-value-title")), "");
  ASSERT_EQ(a->setAttr(CString("is-disabled"), CString("false"), true), nullptr);
  EXPECT_EQ(str(a->object(1)->getAttrString("object-value-title")), "Five");
}

TEST(ControlArray, PicksWithUndoAndUniqueValues) {
  Editor e;
  e.describeValues({0, 3, 0, 0});
  CControlArray* a = e.array({{"object-tag", "ctest:object"},
                              {"object-count", "4"},
                              {"is-unique-values-only", "true"}},
                             true);
  e.forget();
  CAttrMap pick;
  pick.findOrInsert("source")->value.setFromString(a->object(3)->getFullName());
  pick.findOrInsert("index")->value.setInt(4);  // value 4 - 1: what object 1 holds
  ASSERT_EQ(a->runEvent(CString("popup-result"), pick), nullptr);
  const auto changes = e.changes();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].first, 3u);
  EXPECT_EQ(changes[0].values, (std::vector<double>{3.0}));
  EXPECT_EQ(changes[1].first, 1u);
  EXPECT_EQ(changes[1].values, (std::vector<double>{0.0}));
  EXPECT_EQ(e.sent("create-undo-data").size(), 1u);
  EXPECT_EQ(e.sent("submit-undo-data").size(), 1u);

  // Indices from the event that name no object change nothing.
  e.forget();
  for (int32_t bad : {4, 7, -1, 1 << 30}) {
    CAttrMap toggle;
    toggle.findOrInsert("object-index")->value.setInt(bad);
    ASSERT_EQ(a->runEvent(CString("toggle-default-value"), toggle), nullptr);
    CAttrMap stray;
    stray.findOrInsert("index")->value.setInt(1);
    stray.findOrInsert("source")->value.setFromString(a->getFullName());
    CError::free(a->setAttrInt(CString("object-index"), bad, false));
    ASSERT_EQ(a->runEvent(CString("popup-result"), stray), nullptr);
  }
  EXPECT_TRUE(e.changes().empty());
}

TEST(ControlArray, ToggleDefaultValue) {
  Editor e;
  e.describeValues({-1, 4});
  CControlArray* a = e.array({{"object-tag", "ctest:object"}, {"object-count", "2"}}, true);
  e.forget();
  auto toggle = [&](int32_t j) {
    CAttrMap d;
    d.findOrInsert("object-index")->value.setInt(j);
    ASSERT_EQ(a->runEvent(CString("toggle-default-value"), d), nullptr);
  };
  toggle(1);  // away from the default -1: writes it, remembers 4
  toggle(1);  // at the default: the remembered 4
  toggle(0);  // at the default, nothing remembered: the default itself
  const auto c = e.changes();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].values, (std::vector<double>{-1.0}));
  EXPECT_EQ(c[1].values, (std::vector<double>{4.0}));
  EXPECT_EQ(c[2].first, 0u);
  EXPECT_EQ(c[2].values, (std::vector<double>{-1.0}));
  EXPECT_TRUE(e.sent("create-undo-data").empty());
}

}  // namespace
}  // namespace zun
