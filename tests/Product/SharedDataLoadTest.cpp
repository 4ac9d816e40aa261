// The product's shared description loaded with the product's type table, as at start-up.

#include <gtest/gtest.h>

#include <cstdlib>

#include "CAppData.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "SystemTypes.h"
#include "TestText.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;
using zun::test::str;

namespace {

std::string attr(CObject* o, const char* name) {
  return o ? str(o->getAttrString(CString(name))) : "<no object>";
}

}  // namespace

TEST(SharedDataLoad, SharedDataBecomesTheSharedTree) {
  CEmbeddedResources::index(g_zunEmbeddedResources);
  CError::free(registerSystemTypes());
  // As at start-up: the shared object is published before it is read, so that its
  // parameters find their converters by "shared::" paths and nothing in it ends
  // read-only; instances then build their trees from its template.
  CObject* shared = poolNew<CObject>(nullptr);
  CObject::setSharedObject(shared);
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  // As the component does before loading: the description reads app-data defaults (the
  // processing modes' names) through the stores, here kept away from any user folder.
  ::setenv("ZUN_USER_LIBRARY_DIR", "/dev/null/zun-loader-tests", 1);
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
  ASSERT_EQ(shared->loadXMLData(CString("SharedData.xml"), true), nullptr);
  EXPECT_EQ(attr(shared, "maker"), "Tembrik");
  EXPECT_EQ(attr(shared, "product"), "Surgewinder");
  EXPECT_EQ(attr(shared, "plugin-tag"), "plugin-instance");
  EXPECT_FALSE(shared->isReadOnly());
  CObject* tree = nullptr;
  ASSERT_EQ(root->createChild(&tree, shared->getAttrString(CString("plugin-tag")),
                              CString("instance"), true, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(str(tree->getTypeTag()), "core:object");
  EXPECT_EQ(attr(tree, "version"), "1");
  EXPECT_EQ(str(tree->findChild(CString("audio"))->getFullName()), "instance.audio");
  root->destroy();
  shared->destroy();
  CObject::setSharedObject(nullptr);
}
