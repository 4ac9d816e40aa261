// Run-time templates through the loader's seam: look-up order, the class named by the
// template's root tag, and the two reads of its payload.

#include <gtest/gtest.h>

#include "CTimerQueued.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

// Stands for a loaded payload: the root tag and the attribute its root element sets. The
// objects hold it as their opaque node data (the framework's own node-data type is another
// class, so this one must not take its name).
struct FakeNodeData {
  CString tag;
  const char* attrValue;
  int* freed;
};

const FakeNodeData* fake(const CXMLNodeData* data) {
  return reinterpret_cast<const FakeNodeData*>(data);
}

void freeData(CXMLNodeData* data) {
  ++*fake(data)->freed;
  delete fake(data);
}
const CString& tagOf(const CXMLNodeData* data) {
  return fake(data)->tag;
}
CError* readInto(CObject* target, CObject* templ, bool attributes, bool children) {
  journal().push_back(std::string("read ") + (attributes ? "attributes" : "") +
                      (children ? "children" : "") + " " + str(templ->getName()));
  if (attributes)
    return target->setAttr(CString("a"), CString(fake(templ->getNodeData())->attrValue), false);
  if (children) {
    CObject* child = nullptr;
    return target->addChild(&child, CString("core:object"), CString("from-template"), false);
  }
  return nullptr;
}

class Templates : public ::testing::Test {
protected:
  void SetUp() override {
    journal().clear();
    CObject::nodeDataOps() = CNodeDataOps{&freeData, &tagOf, &readInto};
    shared = makeRoot(false);
    CObject::setSharedObject(shared);
    root = makeRoot();
    holder = add(root, "core:object", "holder");
  }
  void TearDown() override {
    root->destroy();
    shared->destroy();
    CObject::nodeDataOps() = CNodeDataOps{};
  }
  CObject* addTemplate(CObject* parent, const char* name, const char* tag, const char* value) {
    CObject* t = add(parent, "template", name);
    t->setNodeData(reinterpret_cast<CXMLNodeData*>(new FakeNodeData{CString(tag), value, &freed}));
    parent->addRunTimeTemplate(t);
    return t;
  }

  int freed = 0;
  CObject* shared;
  CObject* root;
  CObject* holder;
};

}  // namespace

TEST_F(Templates, CreateChildFromTemplate) {
  addTemplate(root, "ui:blinker", "test:recorder", "from-template");
  CAttrMap creation;
  creation.findOrInsert("b")->value.setFromString("created");
  CObject* made = nullptr;
  ASSERT_EQ(
      holder->createChild(&made, CString("ui:blinker"), CString("w"), true, &creation, nullptr),
      nullptr);
  EXPECT_EQ(str(made->getTypeTag()), "test:recorder");
  EXPECT_EQ(made->getRunTimeTemplate(), root->findChild(CString("ui:blinker")));
  // The template's attributes are read first, then the creation attributes; the queued
  // setters run newest first; then the template's children are made.
  EXPECT_EQ(journal(),
            (std::vector<std::string>{"read attributes ui:blinker", "set b=created",
                                      "set a=from-template", "read children ui:blinker"}));
  EXPECT_NE(made->findChild(CString("from-template")), nullptr);
}

TEST_F(Templates, LookUpOrderAndClassCheck) {
  addTemplate(shared, "t1", "core:timer", "shared");
  EXPECT_TRUE(holder->hasRunTimeTemplate(CString("t1")));
  CTimerQueued* timer = nullptr;
  ASSERT_EQ(holder->createChild(&timer, CString("t1"), CString("timer"), true, nullptr, nullptr),
            nullptr);
  ASSERT_NE(timer, nullptr);
  // A nearer template of the same name wins.
  addTemplate(root, "t1", "core:object", "root");
  EXPECT_EQ(
      takeMessage(holder->createChild(&timer, CString("t1"), CString("x"), true, nullptr, nullptr)),
      "Object of invalid class created (child tag 't1', child name 'x').");
  EXPECT_EQ(holder->findChild(CString("x")), nullptr);
}

TEST_F(Templates, RemovingTheHolderDropsTheTemplate) {
  CObject* t = addTemplate(root, "t2", "core:object", "v");
  EXPECT_TRUE(holder->hasRunTimeTemplate(CString("t2")));
  t->destroy();
  EXPECT_FALSE(holder->hasRunTimeTemplate(CString("t2")));
  EXPECT_EQ(freed, 1);
}
