// Shared attributes: bound to a store item, loaded at init, and following every stored
// change on the thread of their own event bridge, also across two editor threads.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>

#include "BoundedWait.h"
#include "CAppData.h"
#include "CRunLoop.h"
#include "CSharedAttribute.h"
#include "support/AppTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

// The process-wide stores over a temporary Preferences folder, for one test.
struct Stores {
  Stores() {
    CAppData::teardown();
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
  }
  ~Stores() { CAppData::teardown(); }
  PrefsScope scope;
};

// An editor: a root with a bridge object, the shared attributes below it.
struct Editor {
  Editor() {
    root = makeRoot();
    EXPECT_EQ(makeChild(root, "ui:ui-event-bridge", "ui", {}, &bridge), nullptr);
  }
  ~Editor() { root->destroy(); }
  CSharedAttribute* make(std::initializer_list<std::pair<const char*, const char*>> attrs,
                         const char* name, CError** error = nullptr) {
    CObject* o = nullptr;
    CError* e = makeChild(bridge, "core:shared-attribute", name, attrs, &o);
    if (error)
      *error = e;
    else
      EXPECT_EQ(e, nullptr) << takeMessage(e);
    return dynamic_cast<CSharedAttribute*>(o);
  }
  CObject* root = nullptr;
  CObject* bridge = nullptr;
};

}  // namespace

TEST(SharedAttribute, InitBindsLoadsAndRejectsBadDeclarations) {
  Stores stores;
  Editor ed;
  CSharedAttribute* fps =
      ed.make({{"storage-type", "global"}, {"attribute", "frames-per-second"}, {"def-value", "40"}},
              "frames-per-second");
  ASSERT_NE(fps, nullptr);
  EXPECT_EQ(fps->store(), CAppData::global());
  EXPECT_EQ(utf8(fps->dataName()), "frames-per-second");
  EXPECT_EQ(fps->getAttrInt("frames-per-second"), 40);
  // An explicit data name; an item stored as the empty text loads as the empty text.
  ASSERT_TRUE(CAppData::writeString(CAppData::local(), CString("scale-item"), CString(), nullptr));
  CSharedAttribute* scale = ed.make({{"storage-type", "local"},
                                     {"attribute", "scale"},
                                     {"data-name", "scale-item"},
                                     {"def-value", "1.0"}},
                                    "ui-scale");
  EXPECT_EQ(scale->store(), CAppData::local());
  EXPECT_EQ(utf8(scale->getAttrString("scale")), "");

  struct Case {
    std::initializer_list<std::pair<const char*, const char*>> attrs;
    const char* message;
  } cases[] = {
      {{{"storage-type", "Global"}, {"attribute", "x"}},
       "Invalid storage type \"Global\" specified."},
      {{{"attribute", "x"}}, "Invalid storage type \"\" specified."},
      {{{"storage-type", "group"}}, "No attached attribute name specified."},
  };
  for (const Case& c : cases) {
    CError* e = nullptr;
    ed.make(c.attrs, "bad", &e);
    EXPECT_EQ(takeMessage(e), c.message);
  }
}

TEST(SharedAttribute, SetValueReachesEveryBoundAttributeWhenUpdateIsDelivered) {
  Stores stores;
  Editor ed;
  CSharedAttribute* a =
      ed.make({{"storage-type", "group"}, {"attribute", "oversampling-level"}, {"def-value", "1"}},
              "oversampling-level");
  CSharedAttribute* b = ed.make({{"storage-type", "group"},
                                 {"attribute", "level"},
                                 {"data-name", "oversampling-level"},
                                 {"def-value", "1"}},
                                "other");
  CSharedAttribute* unrelated =
      ed.make({{"storage-type", "global"}, {"attribute", "oversampling-level"}, {"def-value", "1"}},
              "oversampling-level2");
  ASSERT_EQ(a->setValue(CString("4")), nullptr);
  // Nothing changes before the bridge runs the posted "update".
  EXPECT_EQ(a->getAttrInt("oversampling-level"), 1);
  CRunLoop::current()->runPending();
  EXPECT_EQ(a->getAttrInt("oversampling-level"), 4);
  EXPECT_EQ(b->getAttrInt("level"), 4);
  EXPECT_EQ(unrelated->getAttrInt("oversampling-level"), 1);
  // Setting the carrying attribute directly stays local.
  ASSERT_EQ(a->setAttr(CString("oversampling-level"), CString("8"), true), nullptr);
  CRunLoop::current()->runPending();
  EXPECT_EQ(b->getAttrInt("level"), 4);
  // After deinit the attribute no longer follows.
  b->deinit();
  ASSERT_EQ(a->setValue(CString("2")), nullptr);
  CRunLoop::current()->runPending();
  EXPECT_EQ(a->getAttrInt("oversampling-level"), 2);
  EXPECT_EQ(b->getAttrInt("level"), 4);
}

TEST(SharedAttribute, StoredSelfReferenceStaysWithinTheExpansionBound) {
  Stores stores;
  Editor ed;
  CSharedAttribute* a =
      ed.make({{"storage-type", "global"}, {"attribute", "ui-textures"}, {"def-value", "true"}},
              "ui-textures");
  std::string braces, once;
  for (int i = 0; i < 512; ++i) {
    braces += "{}";
    once += "true";
  }
  // Each stored value is expanded against the attribute's current one: the first set
  // multiplies "true" by 512, every later one would multiply that again and is refused.
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(a->setValue(CString(braces.c_str())), nullptr);
    CRunLoop::current()->runPending();
    EXPECT_LE(a->getAttrString("ui-textures").length(), CObject::kMaxExpandedLength);
    EXPECT_EQ(utf8(a->getAttrString("ui-textures")), once);
  }
  EXPECT_EQ(takeMessage(a->loadValue()),
            "Attribute 'ui-textures' expands past " + std::to_string(CObject::kMaxExpandedLength) +
                " characters.");
}

TEST(SharedAttribute, UnstorableValueChangesNothingAndReportsNothing) {
  zun::test::CScratchFolder dir;
  { std::ofstream(dir.path() + "/file") << "x"; }
  ScopedEnv library("ZUN_USER_LIBRARY_DIR", (dir.path() + "/file/Library").c_str());
  CAppData::teardown();
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
  {
    Editor ed;
    CSharedAttribute* a =
        ed.make({{"storage-type", "global"}, {"attribute", "ui-shadows"}, {"def-value", "true"}},
                "ui-shadows");
    EXPECT_EQ(a->setValue(CString("false")), nullptr);
    CRunLoop::current()->runPending();
    EXPECT_TRUE(a->getAttrBool("ui-shadows"));
  }
  CAppData::teardown();
}

TEST(SharedAttributeThread, TwoEditorsOnTheirOwnThreadsFollowEachOther) {
  Stores stores;
  Editor main;
  CSharedAttribute* here = main.make(
      {{"storage-type", "local"}, {"attribute", "scale"}, {"def-value", "1.0"}}, "ui-scale");
  std::atomic<int> stage{0};
  std::atomic<bool> changedThere{false};
  std::thread other([&] {
    Editor ed;
    CSharedAttribute* there = ed.make(
        {{"storage-type", "local"}, {"attribute", "scale"}, {"def-value", "1.0"}}, "ui-scale");
    stage = 1;
    // Wait for the main thread's value, delivered on this thread.
    const auto shows = [&](const char* value) {
      return [&, value] {
        CRunLoop::current()->runPending();
        return utf8(there->getAttrString("scale")) == value;
      };
    };
    EXPECT_TRUE(zun::test::waitUntil("the main thread's 1.5 on the other thread", shows("1.5")));
    there->setValue(CString("2.0"));
    EXPECT_TRUE(zun::test::waitUntil("the other thread's own 2.0", shows("2.0")));
    changedThere = true;
    EXPECT_TRUE(zun::test::waitUntil("the main thread's end", [&] { return stage.load() == 2; }));
  });
  EXPECT_TRUE(zun::test::waitUntil("the other thread's editor", [&] { return stage.load() == 1; }));
  here->setValue(CString("1.5"));
  // Both editors end on the other thread's value, each delivered on its own thread.
  EXPECT_TRUE(zun::test::waitUntil("the other thread's 2.0 on the main thread", [&] {
    CRunLoop::current()->runPending();
    return utf8(here->getAttrString("scale")) == "2.0" && changedThere.load();
  }));
  stage = 2;
  other.join();
  EXPECT_EQ(utf8(here->getAttrString("scale")), "2.0");
}
