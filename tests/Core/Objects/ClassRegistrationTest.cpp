// Typed registration: each shape of setter and handler reaches its member function with
// the value or data it was given, errors get the location line chosen for the entry, an
// event sent without data hands an empty map, and registering twice stores the same
// entry functions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CClassRegistration.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace zun::class_registration_test {

constexpr const char* kTypedPath = "Sources/Test/CTyped";

class CTyped : public CObject {
public:
  static CObject* create() { return poolNew<CTyped>(); }
  static void registerHandlers(CClassInfo* info);

  std::vector<std::string> seen;
  bool fail = false;

  CError* attrRef(CAttrValue& v) { return note("ref " + str(v.getString())); }
  CError* attrConstRef(const CAttrValue& v) { return note("const-ref " + str(const_cast<CAttrValue&>(v).getString())); }
  CError* attrPointer(CAttrValue* v) { return note("pointer " + str(v->getString())); }
  void attrVoid(CAttrValue& v) { seen.push_back("void " + str(v.getString())); }
  CError* attrNoValue() { return note("no-value"); }
  CError* onPlain() { return note("plain"); }
  void onPlainVoid() { seen.push_back("plain-void"); }
  virtual CError* onVirtual() { return note("virtual base"); }
  CError* onData(CAttrMap& data) { return note("data " + payloadOf(data)); }
  CError* onConstData(const CAttrMap& data) { return note("const-data " + payloadOf(data)); }
  void onDataVoid(CAttrMap& data) { seen.push_back("data-void " + payloadOf(data)); }

private:
  static std::string payloadOf(const CAttrMap& data) {
    auto* node = data.find("payload");
    return node ? str(node->value.getString()) : "(" + std::to_string(data.count()) + ")";
  }
  CError* note(const std::string& what) {
    seen.push_back(what);
    return fail ? CError::make(nullptr, CString("inner"), 1, CString::empty(), CString("@zunstr_T_t failed"))
                : nullptr;
  }
};

class CTypedChild : public CTyped {
public:
  static CObject* create() { return poolNew<CTypedChild>(); }
  CError* onVirtual() override {
    seen.push_back("virtual child");
    return nullptr;
  }
};

void CTyped::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CTyped, kTypedPath> r(info);
  r.setter<&CTyped::attrRef>("ref");
  r.setter<&CTyped::attrConstRef, CRegErrors::kLocatedNamed>("const-ref");
  r.setter<&CTyped::attrPointer, CRegErrors::kPassed>("pointer");
  r.setter<&CTyped::attrVoid>("void");
  r.setter<&CTyped::attrNoValue>("no-value");
  r.handler<&CTyped::onPlain>("plain");
  r.handler<&CTyped::onPlain, CRegErrors::kLocatedNamed>("plain-named");
  r.handler<&CTyped::onPlainVoid>("plain-void");
  r.handler<&CTyped::onVirtual>("virtual");
  r.dataHandler<&CTyped::onData>("data");
  r.dataHandler<&CTyped::onConstData, CRegErrors::kPassed>("const-data");
  r.dataHandler<&CTyped::onDataVoid>("data-void");
}

const CCreatorEntry kTypedTypes[] = {
    {"test:typed", &CTyped::create, &CTyped::registerHandlers},
    {"test:typed-child", &CTypedChild::create, &CTyped::registerHandlers},
    {"", nullptr, nullptr},
};

enum class Kind { kSetter, kHandler, kDataHandler };
// How the error of a failing member comes back: the two lines it was made with, then
// what the entry adds.
enum class Wrap { kNone, kLocated, kNamed };

struct Case {
  const char* typeId;
  Kind kind;
  const char* entry;
  const char* value;  // the setter's value, the data's payload, or null for no data
  const char* seen;
  Wrap wrap;          // for entries whose member can fail
  bool canFail;
};

const Case kCases[] = {
    {"test:typed", Kind::kSetter, "ref", "12", "ref 12", Wrap::kLocated, true},
    {"test:typed", Kind::kSetter, "const-ref", "ab", "const-ref ab", Wrap::kNamed, true},
    {"test:typed", Kind::kSetter, "pointer", "x y", "pointer x y", Wrap::kNone, true},
    {"test:typed", Kind::kSetter, "void", "7", "void 7", Wrap::kNone, false},
    {"test:typed", Kind::kSetter, "no-value", "ignored", "no-value", Wrap::kLocated, true},
    {"test:typed", Kind::kHandler, "plain", nullptr, "plain", Wrap::kLocated, true},
    {"test:typed", Kind::kHandler, "plain-named", nullptr, "plain", Wrap::kNamed, true},
    {"test:typed", Kind::kHandler, "plain-void", nullptr, "plain-void", Wrap::kNone, false},
    {"test:typed", Kind::kHandler, "virtual", nullptr, "virtual base", Wrap::kLocated, true},
    {"test:typed-child", Kind::kHandler, "virtual", nullptr, "virtual child", Wrap::kNone, false},
    {"test:typed", Kind::kDataHandler, "data", "p1", "data p1", Wrap::kLocated, true},
    {"test:typed", Kind::kDataHandler, "data", nullptr, "data (0)", Wrap::kLocated, true},
    {"test:typed", Kind::kDataHandler, "const-data", "p2", "const-data p2", Wrap::kNone, true},
    {"test:typed", Kind::kDataHandler, "const-data", nullptr, "const-data (0)", Wrap::kNone, true},
    {"test:typed", Kind::kDataHandler, "data-void", "p3", "data-void p3", Wrap::kNone, false},
    {"test:typed", Kind::kDataHandler, "data-void", nullptr, "data-void (0)", Wrap::kNone, false},
};

class ClassRegistration : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    static bool registered = false;
    ensureTypes();
    if (!registered) {
      registered = true;
      if (CError* e = CTypeRegistry::registerCreators(kTypedTypes)) CError::free(e);
    }
    root = makeRoot(false);
    typed = dynamic_cast<CTyped*>(add(root, GetParam().typeId, "t"));
    ASSERT_NE(typed, nullptr);
  }
  void TearDown() override { root->destroy(); }

  // Runs the case's entry once through the type's class record.
  CError* run() {
    const Case& c = GetParam();
    const CClassInfo* info = CTypeRegistry::find(CString(c.typeId))->info;
    switch (c.kind) {
      case Kind::kSetter: {
        auto* node = info->attrSetters.find(c.entry);
        EXPECT_NE(node, nullptr);
        CAttrValue v;
        v.setFromString(c.value);
        return node->value(typed, &v);
      }
      case Kind::kHandler: {
        auto* node = info->eventHandlers.find(c.entry);
        EXPECT_NE(node, nullptr);
        EXPECT_EQ(node->value.takesData, 0);
        EXPECT_EQ(node->value.dataHandler, nullptr);
        return node->value.handler(typed);
      }
      case Kind::kDataHandler: {
        auto* node = info->eventHandlers.find(c.entry);
        EXPECT_NE(node, nullptr);
        EXPECT_EQ(node->value.takesData, 1);
        EXPECT_EQ(node->value.handler, nullptr);
        if (!c.value) return node->value.dataHandler(typed, nullptr);
        CAttrMap data;
        data.findOrInsert("payload")->value.setFromString(c.value);
        return node->value.dataHandler(typed, &data);
      }
    }
    return nullptr;
  }

  CObject* root = nullptr;
  CTyped* typed = nullptr;
};

TEST_P(ClassRegistration, ReachesTheMemberWithWhatItWasGiven) {
  EXPECT_EQ(run(), nullptr);
  EXPECT_EQ(typed->seen, std::vector<std::string>{GetParam().seen});
}

TEST_P(ClassRegistration, AnErrorGetsTheLocationChosenForTheEntry) {
  const Case& c = GetParam();
  typed->fail = true;
  CError* e = run();
  if (!c.canFail) {
    EXPECT_EQ(e, nullptr) << "a member returning nothing has no error";
    return;
  }
  ASSERT_NE(e, nullptr);
  const auto lines = errorLines(e);
  CError::free(e);
  EXPECT_EQ(typed->seen, std::vector<std::string>{c.seen});
  ASSERT_EQ(lines.size(), c.wrap == Wrap::kNone ? 2u : 3u);
  EXPECT_EQ(lines[0], "failed");
  EXPECT_EQ(lines[1], "inner( 1 )");
  if (c.wrap == Wrap::kNone) return;
  const std::string& location = lines[2];
  EXPECT_EQ(location.rfind("Sources/Test/CTyped( ", 0), 0u) << location;
  const std::string tail = c.wrap == Wrap::kNamed ? " ) // t" : " )";
  ASSERT_GE(location.size(), tail.size());
  EXPECT_EQ(location.substr(location.size() - tail.size()), tail) << location;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClassRegistration, ::testing::ValuesIn(kCases));

// Registering a class again stores the very same entry functions, and two members never
// share one.
TEST(ClassRegistrationRecord, SameEntriesEachTimeAndOnePerMember) {
  CClassInfo first;
  CClassInfo second;
  CTyped::registerHandlers(&first);
  CTyped::registerHandlers(&second);
  ASSERT_EQ(second.attrSetters.count(), first.attrSetters.count());
  ASSERT_EQ(second.eventHandlers.count(), first.eventHandlers.count());
  for (auto* n = first.attrSetters.first(); n; n = CAttrSetterMap::next(n)) {
    auto* other = second.attrSetters.find(n->key);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->value, n->value) << str(n->key);
  }
  for (auto* n = first.eventHandlers.first(); n; n = CEventHandlerMap::next(n)) {
    auto* other = second.eventHandlers.find(n->key);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->value.handler, n->value.handler) << str(n->key);
    EXPECT_EQ(other->value.dataHandler, n->value.dataHandler) << str(n->key);
    EXPECT_EQ(other->value.takesData, n->value.takesData) << str(n->key);
  }
  // The same member with another error choice is another entry function.
  EXPECT_NE(first.eventHandlers.find("plain")->value.handler, first.eventHandlers.find("plain-named")->value.handler);
  EXPECT_NE(first.attrSetters.find("ref")->value, first.attrSetters.find("void")->value);
}

}  // namespace zun::class_registration_test
