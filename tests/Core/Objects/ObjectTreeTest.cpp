// The object tree: names with repeat numbers, full names, paths and teardown order.

#include <gtest/gtest.h>

#include "CNotifyServer.h"
#include "CObject.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

// Records deinit and deletion so the teardown order can be read back.
std::vector<std::string> g_order;

class CTracked : public CObject {
public:
  ~CTracked() override { g_order.push_back("free " + name); }
  void deinit() override {
    g_order.push_back("deinit " + str(getFullName()));
    CObject::deinit();
  }
  void detach() override {
    g_order.push_back("detach " + str(getFullName()));
    CObject::detach();
  }
  std::string name;
};

CObject* createTracked() {
  return poolNew<CTracked>();
}

const CCreatorEntry kTracked[] = {{"test:tracked", &createTracked, &CObject::registerHandlers},
                                  {"", nullptr, nullptr}};

CTracked* addTracked(CObject* parent, const char* name) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    CError::free(CTypeRegistry::registerCreators(kTracked));
  }
  auto* t = static_cast<CTracked*>(add(parent, "test:tracked", name));
  t->name = name;
  return t;
}

class ObjectTree : public ::testing::Test {
protected:
  void SetUp() override {
    root = makeRoot();
    ui = add(root, "core:object", "ui");
    p = add(ui, "core:object", "p");
    content = add(p, "core:object", "content");
  }
  void TearDown() override { root->destroy(); }

public:
  CObject* root;
  CObject* ui;
  CObject* p;
  CObject* content;
};

}  // namespace

TEST_F(ObjectTree, FullNamesJoinParentNames) {
  EXPECT_EQ(str(root->getFullName()), "");
  EXPECT_EQ(str(ui->getFullName()), "ui");
  EXPECT_EQ(str(content->getFullName()), "ui.p.content");
  EXPECT_EQ(str(content->getName()), "content");
  EXPECT_EQ(content->getRoot(), root);
  EXPECT_EQ(str(content->getTypeTag()), "core:object");
  // Ids come from the root's server in order of binding.
  EXPECT_EQ(root->getObjectId(), 0);
  EXPECT_EQ(content->getObjectId(), 3);
}

TEST_F(ObjectTree, RepeatNumbers) {
  CObject* a = add(root, "core:object", "p");
  CObject* b = add(root, "core:object", "p");
  CObject* c = add(root, "core:object", "p");
  EXPECT_EQ(str(b->getFullName()), "p#1");
  EXPECT_EQ(root->findChild(CString("p")), a);
  EXPECT_EQ(root->findChild(CString("p#")), c);
  EXPECT_EQ(root->findChild(CString("p#1")), b);
  EXPECT_EQ(root->findChild(CString("p#7")), nullptr);
  EXPECT_EQ(root->findChild(CString("p#x")), nullptr);
  EXPECT_EQ(root->findChild(CString("q")), nullptr);

  // A requested free number is kept; a taken one becomes highest + 1, not the lowest free.
  CObject* forty = add(root, "core:object", "p#40");
  EXPECT_EQ(str(forty->getFullName()), "p#40");
  b->destroy();
  CObject* next = add(root, "core:object", "p");
  EXPECT_EQ(str(next->getFullName()), "p#41");
  // Text that is no number counts as 0.
  CObject* x = add(root, "core:object", "p#x");
  EXPECT_EQ(str(x->getFullName()), "p#42");
  a->destroy();
  EXPECT_EQ(root->findChild(CString("p")), c);  // lowest number left: p#2
  EXPECT_EQ(str(c->getName()), "p#2");
}

TEST_F(ObjectTree, SixteenChildrenOfOneName) {
  std::vector<CObject*> news;
  for (int i = 0; i < 16; ++i) news.push_back(add(root, "core:object", "whatsnew"));
  EXPECT_EQ(str(news[15]->getFullName()), "whatsnew#15");
  news[1]->destroy();
  EXPECT_EQ(str(add(root, "core:object", "whatsnew")->getFullName()), "whatsnew#16");
}

TEST_F(ObjectTree, Paths) {
  struct Case {
    const char* path;
    CObject* ObjectTree::*expected;  // null member: no object
  } cases[] = {
      {"", nullptr},
      {".", &ObjectTree::p},
      {"^", &ObjectTree::ui},
      {"^^", &ObjectTree::root},
      {"/", &ObjectTree::root},
      {".content", &ObjectTree::content},
      {"..content", &ObjectTree::content},
      {"^.p.content", &ObjectTree::content},
      {"^p", &ObjectTree::p},
      {"/ui.p", &ObjectTree::p},
      {"ui.p.content", &ObjectTree::content},
      {"ui..p...content", &ObjectTree::content},
      {"ui.missing", nullptr},
      {"^^^", nullptr},
      {"ui/p", nullptr},
  };
  for (const Case& c : cases) {
    CObject* expected = c.expected ? this->*c.expected : nullptr;
    EXPECT_EQ(p->findObject(CString(c.path)), expected) << c.path;
  }
  EXPECT_EQ(root->findObject(CString("^")), nullptr);
}

TEST_F(ObjectTree, SharedPrefix) {
  EXPECT_EQ(p->findObject(CString("shared::")), nullptr);
  CObject* shared = makeRoot(false);
  CObject* plugin = add(shared, "core:object", "plugin");
  CObject::setSharedObject(shared);
  EXPECT_EQ(p->findObject(CString("shared::")), shared);
  EXPECT_EQ(p->findObject(CString("shared::plugin")), plugin);
  EXPECT_EQ(str(p->resolvePathName(CString("shared::plugin.x"))), "plugin.x");
  shared->destroy();
  EXPECT_EQ(CObject::sharedObject(), nullptr);
}

TEST_F(ObjectTree, ResolvePathName) {
  struct Case {
    const char* from;
    const char* path;
    const char* name;
  } cases[] = {
      {"", "ui.missing.x", "ui.missing.x"},
      {"", "missing", "missing"},
      {"", "ui.p.content", "ui.p.content"},
      {"ui.p", ".content", "ui.p.content"},
      {"ui.p", "^", "ui"},
      {"ui.p", "^.q", "ui.q"},
      {"ui.p", ".", "ui.p"},
      {"ui.p", "/ui", "ui"},
      {"ui.p", "", ""},
      {"ui.p", "ui.p.", ""},
  };
  for (const Case& c : cases) {
    CObject* from = *c.from ? root->findObject(CString(c.from)) : root;
    EXPECT_EQ(str(from->resolvePathName(CString(c.path))), c.name) << c.from << " " << c.path;
  }
  EXPECT_EQ(str(root->resolvePathName(CString("^"))), "");
}

TEST_F(ObjectTree, Descendants) {
  CObject* uix = add(root, "core:object", "uix");
  CObject* uixp = add(uix, "core:object", "p");
  EXPECT_FALSE(uixp->isDescendantOf(CString("ui")));
  EXPECT_TRUE(p->isDescendantOf(CString("ui")));
  EXPECT_FALSE(ui->isDescendantOf(CString("ui")));
  EXPECT_TRUE(ui->isSelfOrDescendantOf(CString("ui")));
  EXPECT_TRUE(ui->isDescendantOf(CString()));
}

TEST_F(ObjectTree, DestroyOrder) {
  g_order.clear();
  CTracked* parent = addTracked(root, "parent");
  CTracked* first = addTracked(parent, "first");
  addTracked(first, "inner");
  addTracked(parent, "second");
  addTracked(parent, "third");
  parent->destroy();
  const std::vector<std::string> expected = {
      "deinit parent",
      "deinit parent.third",
      "detach parent.third",
      "free third",
      "deinit parent.second",
      "detach parent.second",
      "free second",
      "deinit parent.first",
      "deinit parent.first.inner",
      "detach parent.first.inner",
      "free inner",
      "detach parent.first",
      "free first",
      "detach parent",
      "free parent",
  };
  EXPECT_EQ(g_order, expected);
  EXPECT_EQ(root->findChild(CString("parent")), nullptr);
  // The name is free again.
  EXPECT_EQ(str(add(root, "core:object", "parent")->getFullName()), "parent");
}

TEST(ObjectTreeRoot, RootOwnsItsServer) {
  CNotifyServer* server = poolNew<CNotifyServer>();
  const uint32_t id = server->instanceId();
  CObject* root = poolNew<CObject>(server);
  add(root, "core:object", "a");
  EXPECT_EQ(root->getNotifyServerId(), id);
  CAttrMap data;
  EXPECT_EQ(CNotifyServer::sendToServer(id, CString("a"), CString("x"), data), nullptr);
  root->destroy();
  // The server is gone from the registry with its root.
  EXPECT_EQ(CNotifyServer::sendToServer(id, CString("a"), CString("x"), data), nullptr);
  EXPECT_EQ(data.count(), 0);
}

TEST(ObjectTreeRoot, ReleaseBridgedWithoutBridgeDoesNothing) {
  CObject* root = makeRoot();
  CObject* child = add(root, "core:object", "child");
  child->releaseBridged();
  EXPECT_EQ(root->findChild(CString("child")), child);
  root->destroy();
}
