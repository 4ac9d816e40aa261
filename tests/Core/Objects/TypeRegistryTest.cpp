// The type registry: creator tables, duplicates, class records and creating children.

#include <gtest/gtest.h>

#include "CClassInfo.h"
#include "CObject.h"
#include "CTimerQueued.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

CError* baseHandler(CObject*) {
  return nullptr;
}
CError* derivedHandler(CObject*) {
  return nullptr;
}
void registerBase(CClassInfo* info) {
  CObject::registerHandlers(info);
  info->addHandler("shared-event", &baseHandler);
}
void registerDerived(CClassInfo* info) {
  registerBase(info);
  info->addHandler("shared-event", &derivedHandler);
}

}  // namespace

TEST(TypeRegistry, DuplicateStopsTheTable) {
  ensureTypes();
  const CCreatorEntry first[] = {{"reg:one", &CObject::create, &registerBase},
                                 {"", nullptr, nullptr}};
  ASSERT_EQ(CTypeRegistry::registerCreators(first), nullptr);
  const CClassInfo* before = CTypeRegistry::find(CString("reg:one"))->info;
  const CCreatorEntry second[] = {{"reg:two", &CObject::create, &registerBase},
                                  {"reg:one", &CTimerQueued::create, &registerDerived},
                                  {"reg:three", &CObject::create, &registerBase},
                                  {"", nullptr, nullptr}};
  CError* e = CTypeRegistry::registerCreators(second);
  ASSERT_NE(e, nullptr);
  const auto lines = errorLines(e);
  CError::free(e);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Creator for 'reg:one' has already been registered.");
  EXPECT_EQ(lines[1], "Sources/Core/CObject( 1609 )");
  EXPECT_EQ(lines[2], "Sources/Core/CApplication( 181 )");
  EXPECT_EQ(CTypeRegistry::find(CString("reg:one"))->info, before);
  EXPECT_EQ(CTypeRegistry::find(CString("reg:one"))->create, &CObject::create);
  EXPECT_NE(CTypeRegistry::find(CString("reg:two")), nullptr);
  EXPECT_EQ(CTypeRegistry::find(CString("reg:three")), nullptr);
}

TEST(TypeRegistry, EmptyTableAndCase) {
  ensureTypes();
  const CCreatorEntry none[] = {{"reg:never", nullptr, &registerBase}, {"", nullptr, nullptr}};
  EXPECT_EQ(CTypeRegistry::registerCreators(none), nullptr);
  EXPECT_EQ(CTypeRegistry::find(CString("reg:never")), nullptr);
  EXPECT_NE(CTypeRegistry::find(CString("core:timer")), nullptr);
  EXPECT_EQ(CTypeRegistry::find(CString("Core:Timer")), nullptr);
}

TEST(TypeRegistry, DerivedHandlerReplacesBaseAndRowsHaveOwnRecords) {
  ensureTypes();
  const CCreatorEntry table[] = {{"reg:derived", &CObject::create, &registerDerived},
                                 {"reg:same-a", &CObject::create, &registerBase},
                                 {"reg:same-b", &CObject::create, &registerBase},
                                 {"", nullptr, nullptr}};
  ASSERT_EQ(CTypeRegistry::registerCreators(table), nullptr);
  const CClassInfo* info = CTypeRegistry::find(CString("reg:derived"))->info;
  EXPECT_EQ(info->eventHandlers.count(), 2);
  EXPECT_EQ(info->eventHandlers.find("shared-event")->value.handler, &derivedHandler);
  EXPECT_EQ(info->eventHandlers.find("release-child-bridged")->value.takesData, 1);
  EXPECT_NE(CTypeRegistry::find(CString("reg:same-a"))->info,
            CTypeRegistry::find(CString("reg:same-b"))->info);
  // The plain record has the base event only.
  EXPECT_EQ(CTypeRegistry::plainObjectInfo().eventHandlers.count(), 1);
  EXPECT_EQ(CTypeRegistry::plainObjectInfo().attrSetters.count(), 0);
}

TEST(TypeRegistry, AddChildUsesTheRegistry) {
  CaptureConsole console;
  CObject* root = makeRoot();
  CObject* timer = add(root, "core:timer", "t");
  EXPECT_NE(dynamic_cast<CTimerQueued*>(timer), nullptr);
  EXPECT_TRUE(console.lines.empty());
  // Unregistered tags make plain objects and say so, except "template" and "content".
  CObject* ui = add(root, "core:object", "ui");
  CObject* odd = add(ui, "no:such-type", "odd");
  add(ui, "content", "c");
  add(ui, "template", "t");
  EXPECT_EQ(typeid(*odd), typeid(CObject));
  EXPECT_EQ(str(odd->getTypeTag()), "no:such-type");
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Creating CObject 'odd' (tag 'no:such-type') // ui");
  root->destroy();
}

TEST(TypeRegistry, CreateChildChecksClassAndTemplates) {
  CObject* shared = makeRoot(false);
  CObject::setSharedObject(shared);
  CObject* root = makeRoot();
  CTimerQueued* timer = nullptr;
  CError* e =
      root->createChild(&timer, CString("core:timer"), CString("t"), true, nullptr, nullptr);
  EXPECT_EQ(takeMessage(e), "Run-time template 'core:timer' does not exist.");
  EXPECT_EQ(root->findChild(CString("t")), nullptr);

  ASSERT_EQ(root->createChild(&timer, CString("core:timer"), CString("t"), false, nullptr, nullptr),
            nullptr);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->getPhase(), 3u);

  CTimerQueued* wrong = nullptr;
  e = root->createChild(&wrong, CString("core:object"), CString("w"), false, nullptr, nullptr);
  EXPECT_EQ(takeMessage(e),
            "Object of invalid class created (child tag 'core:object', child name 'w').");
  EXPECT_EQ(wrong, nullptr);
  EXPECT_EQ(root->findChild(CString("w")), nullptr);

  // Later values override earlier ones: attributes, then the creation attributes.
  CAttrMap attributes, creation;
  attributes.findOrInsert("a")->value.setFromString("from-attributes");
  attributes.findOrInsert("b")->value.setFromString("kept");
  creation.findOrInsert("a")->value.setFromString("from-creation");
  CObject* made = nullptr;
  journal().clear();
  ASSERT_EQ(root->createChild(&made, CString("test:recorder"), CString("r"), false, &creation,
                              &attributes),
            nullptr);
  EXPECT_EQ(str(made->getAttrString("a")), "from-creation");
  EXPECT_EQ(str(made->getAttrString("b")), "kept");
  EXPECT_EQ(journal(), (std::vector<std::string>{"set b=kept", "set a=from-creation"}));
  root->destroy();
  shared->destroy();
}

TEST(TypeRegistry, FindObjectByAttr) {
  CObject* root = makeRoot();
  CObject* holder = add(root, "core:object", "holder");
  add(root, "core:timer", "t");
  CTimerQueued* timer = nullptr;
  EXPECT_EQ(holder->findObjectByAttr(&timer, CString("target"), false), nullptr);
  EXPECT_EQ(takeMessage(holder->findObjectByAttr(&timer, CString("target"), true)),
            "Object name attribute 'target' cannot be empty at holder.");
  CError::free(holder->setAttr(CString("target"), CString("^missing"), true));
  EXPECT_EQ(takeMessage(holder->findObjectByAttr(&timer, CString("target"), true)),
            "Name attribute 'target' refers to a non-existent object '^missing' ('missing') at "
            "holder.");
  CError::free(holder->setAttr(CString("target"), CString("^holder"), true));
  EXPECT_EQ(takeMessage(holder->findObjectByAttr(&timer, CString("target"), true)),
            "Name attribute 'target' refers to object '^holder' ('holder') of incompatible type "
            "at holder.");
  CError::free(holder->setAttr(CString("target"), CString("/t"), true));
  EXPECT_EQ(holder->findObjectByAttr(&timer, CString("target"), true), nullptr);
  EXPECT_EQ(timer, root->findChild(CString("t")));
  root->destroy();
}

TEST(TypeRegistry, ReadOnlyObjectRefusesChildren) {
  CObject* root = makeRoot();
  root->setReadOnly(true);
  CObject* child = nullptr;
  CError* e = root->addChild(&child, CString("core:object"), CString("x"), false);
  EXPECT_EQ(takeMessage(e), "Error adding child to read-only object.");
  EXPECT_EQ(child, nullptr);
  root->destroy();
}
