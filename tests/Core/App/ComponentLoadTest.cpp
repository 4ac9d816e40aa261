// The component as the host sees it: loaded with dlopen, its static initialiser builds
// the application and the shared object; instances get roots with consecutive server
// ids; app-data items survive an unload and a new load.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "support/AppTestSupport.h"

using namespace zuntest;

namespace {

// One load of the component; unloaded by the destructor.
class Loaded {
public:
  Loaded() { m_handle = dlopen(ZUN_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL); }
  ~Loaded() { unload(); }
  int unload() {
    if (!m_handle) return 0;
    const int rc = dlclose(m_handle);
    m_handle = nullptr;
    return rc;
  }
  bool ok() const { return m_handle != nullptr; }
  template <typename F>
  F get(const char* name) {
    return reinterpret_cast<F>(dlsym(m_handle, name));
  }

private:
  void* m_handle = nullptr;
};

using Getter = void* (*)();
using InitRoot = int (*)(void**, char*, int);
using ServerId = unsigned (*)(void*);
using DestroyRoot = void (*)(void*);
using SharedAttribute = void (*)(const char*, char*, int);
using HasTemplate = int (*)(const char*);
using WriteString = int (*)(int, const char*, const char*);
using ReadString = void (*)(int, const char*, char*, int);

}  // namespace

TEST(ComponentLoad, SetUpRootsAndUnload) {
  zun::test::CScratchFolder prefs;
  ScopedEnv library("ZUN_USER_LIBRARY_DIR", prefs.path().c_str());
  Loaded component;
  ASSERT_TRUE(component.ok()) << dlerror();
  EXPECT_NE(component.get<Getter>("zunApplication")(), nullptr);
  EXPECT_NE(component.get<Getter>("zunSharedObject")(), nullptr);
  // Built from the embedded "SharedData.xml": its attributes and its instance template.
  char text[128] = "";
  component.get<SharedAttribute>("zunSharedAttribute")("plugin-tag", text, sizeof text);
  EXPECT_STREQ(text, "plugin-instance");
  component.get<SharedAttribute>("zunSharedAttribute")("product", text, sizeof text);
  EXPECT_STREQ(text, "Surgewinder");
  EXPECT_EQ(component.get<HasTemplate>("zunSharedHasTemplate")("plugin-instance"), 1);

  auto initRoot = component.get<InitRoot>("zunInitRootObject");
  auto serverId = component.get<ServerId>("zunRootServerId");
  auto destroy = component.get<DestroyRoot>("zunDestroyRoot");
  void* instanceRoot = nullptr;
  void* editorRoot = nullptr;
  char message[256] = "";
  ASSERT_EQ(initRoot(&instanceRoot, message, sizeof message), 0) << message;
  ASSERT_EQ(initRoot(&editorRoot, message, sizeof message), 0) << message;
  EXPECT_EQ(serverId(editorRoot), serverId(instanceRoot) + 1);
  destroy(editorRoot);
  destroy(instanceRoot);
  EXPECT_EQ(component.unload(), 0);
}

TEST(ComponentLoad, AppDataItemsPersistAcrossAReload) {
  zun::test::CScratchFolder prefs;
  ScopedEnv library("ZUN_USER_LIBRARY_DIR", prefs.path().c_str());
  {
    Loaded component;
    ASSERT_TRUE(component.ok()) << dlerror();
    char text[64] = "";
    component.get<ReadString>("zunReadString")(2, "uicolor-name", text, sizeof text);
    EXPECT_STREQ(text, "Gray");  // the embedded default
    EXPECT_EQ(component.get<WriteString>("zunWriteString")(2, "uicolor-name", "Ocean"), 1);
    EXPECT_EQ(component.get<WriteString>("zunWriteString")(0, "frames-per-second", "60"), 1);
  }
  Loaded again;
  ASSERT_TRUE(again.ok()) << dlerror();
  char text[64] = "";
  again.get<ReadString>("zunReadString")(2, "uicolor-name", text, sizeof text);
  EXPECT_STREQ(text, "Ocean");
  again.get<ReadString>("zunReadString")(0, "frames-per-second", text, sizeof text);
  EXPECT_STREQ(text, "60");
}
