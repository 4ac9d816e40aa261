// The editor view factory: how a host finds it by class name, what the view hands the
// editor root, and how a failed editor description ends.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "CApplication.h"
#include "CAudioWrapperAU.h"
#include "CAudioWrapperAUView.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "CZunMemAllocator.h"
#include "ObjCRuntime.h"
#include "support/AUTransportSupport.h"

namespace zun {
namespace {


// The editor's description as a damaged resource: four bytes that are no compiled
// description, so every load of it fails, whatever else the program has embedded.
const uint8_t kDamagedDescription[] = {4, 0, 0, 0, 'Z', 'U', 'N', 0};
const CEmbeddedResource kDamagedTable[] = {{kDamagedDescription, "UserInterface.xml"},
                                           {nullptr, nullptr}};

// A process application while the test runs (no set-up: roots need only the shared
// object), with the damaged description.
struct AppScope {
  AppScope() {
    test::ensureTypes();
    CEmbeddedResources::index(kDamagedTable);
    previous = CApplication::instance();
    CApplication::setInstance(poolNew<CApplication>());
  }
  ~AppScope() {
    poolDelete(CApplication::instance());
    CApplication::setInstance(previous);
  }
  CApplication* previous;
};

TEST(AUView, FactoryFacts) {
  auto* factory = CAudioWrapperAUViewFactory_k4tzrw0e::alloc();
  EXPECT_EQ(factory->interfaceVersion(), 0u);
  EXPECT_STREQ(factory->description(), "Plug-In User Interface");
  objc_release(factory);
}

// A host finds the factory the way the unit's Cocoa view property names it: by class name
// through the component's own class lookup, registered when the component loads.
TEST(AUView, TheComponentsClassLookupMakesTheFactory) {
  void* library = dlopen(ZUN_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto lookUp = reinterpret_cast<Class (*)(const char*)>(dlsym(library, "objc_lookUpClass"));
  auto conforms =
      reinterpret_cast<bool (*)(Class, const char*)>(dlsym(library, "class_conformsToProtocol"));
  auto create =
      reinterpret_cast<NSObject* (*)(Class, unsigned long)>(dlsym(library, "class_createInstance"));
  ASSERT_TRUE(lookUp && conforms && create);
  Class cls = lookUp(CAudioWrapperAU::kViewFactoryClass);
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(conforms(cls, kAUCocoaUIBaseProtocol));
  EXPECT_EQ(lookUp("CAudioWrapperAUView_k4tzrw0e"), nullptr);  // the view is no factory
  auto* factory = static_cast<AUCocoaUIBase*>(create(cls, 0));
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->interfaceVersion(), 0u);
  EXPECT_STREQ(factory->description(), "Plug-In User Interface");
  objc_release(factory);
}

TEST(AUView, TheRootGetsTheUnitTheViewAndTheGeometry) {
  AppScope app;
  test::TransportFixture f;
  int32_t* geometry = test::TransportUnit::geometry();
  geometry[0] = 795;
  geometry[1] = 537;
  geometry[2] = 1500000;
  auto* view = CAudioWrapperAUView_k4tzrw0e::alloc();
  test::CapturedLog console;
  // The description is damaged: the load fails, the root stays with the view.
  EXPECT_EQ(view->initZunAU(f.unit), NO);
  EXPECT_TRUE(console.has("Corrupt compiled description")) << console.text;
  CObject* root = view->UIRoot;
  ASSERT_NE(root, nullptr);
  CAttrMap::CNode* var = root->attributes().find(CString("AudioUnitVarPtr"));
  ASSERT_NE(var, nullptr);
  // The root points at the view's own copy of the handle.
  EXPECT_EQ(var->value.getPointer(), &view->au);
  EXPECT_EQ(view->au, f.unit);
  EXPECT_EQ(root->attributes().find(CString("ContentView"))->value.getPointer(), view);
  EXPECT_EQ(test::str(root->getAttrString("plugin-tech")), "AudioUnit PlugIn SDK by Apple, Inc.");
  EXPECT_EQ(root->getAttrInt("AUWindowWidth"), 795);
  EXPECT_EQ(root->getAttrInt("AUWindowHeight"), 537);
  EXPECT_DOUBLE_EQ(root->getAttrDouble("VisualScale"), 1.5);
  objc_release(view);
  geometry[0] = 530;
  geometry[1] = 358;
  geometry[2] = 1000000;
}

TEST(AUView, AFailedEditorGivesNoViewAndGeometryNeedsTheProperty) {
  AppScope app;
  test::TransportFixture f;
  auto* factory = CAudioWrapperAUViewFactory_k4tzrw0e::alloc();
  EXPECT_EQ(factory->uiViewForAudioUnit(f.unit, NSSize{100, 100}), nullptr);
  objc_release(factory);
  // A unit without the geometry property: the three attributes stay unset.
  auto* view = CAudioWrapperAUView_k4tzrw0e::alloc();
  EXPECT_EQ(view->initZunAU(nullptr), NO);
  ASSERT_NE(view->UIRoot, nullptr);
  EXPECT_EQ(view->UIRoot->attributes().find(CString("AUWindowWidth")), nullptr);
  EXPECT_EQ(view->UIRoot->attributes().find(CString("VisualScale")), nullptr);
  objc_release(view);
}

TEST(AUView, WithoutAnApplicationThereIsNoRoot) {
  test::ensureTypes();
  CApplication* previous = CApplication::instance();
  CApplication::setInstance(nullptr);
  auto* view = CAudioWrapperAUView_k4tzrw0e::alloc();
  EXPECT_EQ(view->initZunAU(nullptr), NO);
  EXPECT_EQ(view->UIRoot, nullptr);
  objc_release(view);  // destroys nothing
  CApplication::setInstance(previous);
}

}  // namespace
}  // namespace zun
