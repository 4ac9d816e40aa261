// The component's start-up and unload with the editor's process-wide state: each piece is
// made at its place in the order and released at the mirrored place, and an unload leaves
// none of it behind, so a second start-up begins afresh. The start-ups run in a child
// process of their own (a death test), since they replace this process's application.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Application.h"
#include "CAppData.h"
#include "CAudioParamStorage.h"
#include "CAudioProcessBase.h"
#include "CAudioVizSlotManager.h"
#include "CApplication.h"
#include "CClassInfo.h"
#include "CFileDialog.h"
#include "CImageLayerData.h"
#include "CKeyFocusHolder.h"
#include "CLevelMeterGraph.h"
#include "CListTexts.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "CWindowRenderer.h"
#include "FFTSetupCache.h"
#include "support/AppTestSupport.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;
using namespace zuntest;

// Named for the file: the unity builds compile it with the other tests of its folder.
namespace startup_order_test {

std::vector<std::string> g_trace;

// What each step finds made when it runs: the app-data stores, the shared object, the
// type registry, the application, the file dialog.
std::string scene() {
  std::string s;
  s += CAppData::local() ? " stores" : "";
  s += CObject::sharedObject() ? " shared" : "";
  s += CTypeRegistry::find(CString("ui:view")) ? " types" : "";
  s += CApplication::instance() ? " app" : "";
  s += CFileDialog::global() ? " dialog" : "";
  return s;
}

template <void (*Step)()>
void traced(const char* name) {
  g_trace.push_back(name + scene());
  Step();
}

CEditorState recordingState() {
  CEditorState s;
  s.makeLevelMeterCache = [] { traced<&CLevelMeterGraph::makeBrushCache>("make level-meter cache:"); };
  s.releaseLevelMeterCache = [] { traced<&CLevelMeterGraph::releaseBrushCache>("release level-meter cache:"); };
  s.makeVizSlots = [] { traced<&CAudioVizSlotManager::makeShared>("make viz slots:"); };
  s.releaseVizSlots = [] { traced<&CAudioVizSlotManager::releaseShared>("release viz slots:"); };
  s.makeEmptyParamStorage = [] { traced<&CAudioProcessBase::makeEmptyStorage>("make empty param storage:"); };
  s.releaseEmptyParamStorage = [] { traced<&CAudioProcessBase::releaseEmptyStorage>("release empty param storage:"); };
  s.makeKeyFocus = [] { traced<&CKeyFocusHolder::startup>("make key focus:"); };
  s.releaseKeyFocus = [] { traced<&CKeyFocusHolder::teardown>("release key focus:"); };
  s.makeWindowRegistry = [] { traced<&CWindowRenderer::makeWindowRegistry>("make window registry:"); };
  s.releaseWindowRegistry = [] { traced<&CWindowRenderer::releaseWindowRegistry>("release window registry:"); };
  s.makeListTexts = [] { traced<&CListTexts::make>("make list texts:"); };
  s.releaseListTexts = [] { traced<&CListTexts::release>("release list texts:"); };
  s.makeResamplerChain = [] { traced<&CImageLayerData::makeResamplerChain>("make resampler chain:"); };
  s.releaseResamplerChain = [] { traced<&CImageLayerData::releaseResamplerChain>("release resampler chain:"); };
  s.makeFFTSetupCache = [] { traced<&makeFFTSetupCache>("make fft cache:"); };
  s.releaseFFTSetupCache = [] { traced<&releaseFFTSetupCache>("release fft cache:"); };
  return s;
}

// The editor's pieces that are made, by name.
std::string editorPiecesMade() {
  std::string s;
  s += CLevelMeterGraph::hasBrushCache() ? " level-meter-cache" : "";
  s += CAudioVizSlotManager::isSharedMade() ? " viz-slots" : "";
  s += CAudioProcessBase::hasEmptyStorage() ? " empty-param-storage" : "";
  s += CKeyFocusHolder::isMade() ? " key-focus" : "";
  s += CWindowRenderer::hasWindowRegistry() ? " window-registry" : "";
  s += CListTexts::isMade() ? " list-texts" : "";
  s += CImageLayerData::hasResamplerChain() ? " resampler-chain" : "";
  s += hasFFTSetupCache() ? " fft-cache" : "";
  return s;
}

int failures = 0;
void check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

const std::vector<std::string> kExpectedTrace = {
    // After the stores, before the shared object.
    "make level-meter cache: stores",
    // After the shared object's place and the class records, before the audio side's
    // buffer; the parameter storage right after that buffer.
    "make viz slots: stores",
    "make empty param storage: stores",
    // After the audio side's buffer, before the file dialog and the set-up.
    "make key focus: stores",
    "make window registry: stores",
    "make list texts: stores",
    // After the file dialog, last before the set-up.
    "make resampler chain: stores dialog",
    "make fft cache: stores dialog",
    // At unload: first after the application, while the file dialog exists.
    "release fft cache: stores shared types dialog",
    "release resampler chain: stores shared types dialog",
    // After the file dialog, while the shared object and the types exist.
    "release list texts: stores shared types",
    "release window registry: stores shared types",
    "release key focus: stores shared types",
    "release empty param storage: stores shared types",
    "release viz slots: stores shared types",
    // After the shared object and the type registry, before the stores.
    "release level-meter cache: stores",
};

// Two loads and unloads; exits 0 when every check held.
void loadTwice() {
  for (int round = 1; round <= 2; ++round) {
    const std::string at = "round " + std::to_string(round) + ": ";
    g_trace.clear();
    check(editorPiecesMade().empty(), at + "made before the start-up:" + editorPiecesMade());
    CComponent::startup(g_zunEmbeddedResources, systemTypes(), recordingState());
    check(editorPiecesMade() ==
              " level-meter-cache viz-slots empty-param-storage key-focus window-registry "
              "list-texts resampler-chain fft-cache",
          at + "made after the start-up:" + editorPiecesMade());
    // Nothing of the first load is left in the second: the viz manager counts its
    // instances afresh and the FFT cache starts empty. Each unload frees what they hold.
    uint32_t vizInstance = 0;
    const bool vizManager = CAudioVizSlotManager::acquireShared(vizInstance) != nullptr;
    check(vizManager && vizInstance == 1, at + "viz instance id " + std::to_string(vizInstance));
    constexpr uint32_t kOrder = 6;
    check(fftSetupCacheCount(kOrder) == 0, at + "an FFT set-up from before");
    CFFTSetup* kept = getFFTSetup(kOrder, nullptr);
    releaseFFTSetup(getFFTSetup(kOrder, nullptr));
    check(fftSetupCacheCount(kOrder) == 1, at + "the FFT set-up was not cached");
    check(CAudioProcessBase::emptyStorage()->groupCount() == 0, at + "the empty storage holds values");
    check(scene() == " stores shared types app dialog", at + "after the start-up:" + scene());
    // A focus left by the first load is not there for the second.
    check(CKeyFocusHolder::instance().holder() == nullptr, at + "a key focus from before");
    CKeyFocusHolder::instance().setFocus(reinterpret_cast<CWindowRenderer*>(&failures));
    check(CListTexts::unavailable() == CString("[N/A]"), at + "the unavailable mark");
    CComponent::shutdown();
    check(editorPiecesMade().empty(), at + "left behind by the unload:" + editorPiecesMade());
    // A set-up given back after the unload is freed, not kept in a cache made again.
    releaseFFTSetup(kept);
    check(!hasFFTSetupCache(), at + "a set-up given back after the unload made a cache");
    check(scene().empty(), at + "left behind by the unload:" + scene());
    check(g_trace == kExpectedTrace, at + "the order of the editor's steps");
    for (const std::string& line : g_trace) std::fprintf(stderr, "%s%s\n", at.c_str(), line.c_str());
  }
  std::exit(failures == 0 ? 0 : 1);
}

}  // namespace startup_order_test

TEST(StartupOrderDeathTest, TheEditorsStateIsMadeAndReleasedInOrderAndLeavesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  PrefsScope prefs;
  EXPECT_EXIT(startup_order_test::loadTwice(), ::testing::ExitedWithCode(0), "");
}
