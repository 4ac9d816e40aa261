#include "Application.h"

#include <pthread.h>
#include <unistd.h>

#include "CAppData.h"
#include "CApplication.h"
#include "CBenchCounter.h"
#include "CBuildOptions.h"
#include "CClassInfo.h"
#include "CFileDialog.h"
#include "CObject.h"
#include "CRandomSeed.h"
#include "CSystem.h"
#include "CThread.h"
#include "CUIEventBridge.h"
#include "CUpdateNotifier.h"
#include "CWorkerThreadPool.h"
#include "CXMLData.h"
#include "CZunMemAllocator.h"
#include "ClockNsec.h"

namespace zun {

namespace {

struct CState {
  uint64_t startNsec = 0;
  int32_t processorCount = 1;
  CByteBuffer* emptyEditorBuffer = nullptr;
  CByteBuffer* emptyAudioBuffer = nullptr;
  CIdentity* identity = nullptr;
  bool started = false;
  CEditorState editor;
  // Open instances, and whether the unload found some still open.
  int32_t instances = 0;
  bool unloadedWithInstances = false;
  pthread_mutex_t instanceMutex = PTHREAD_MUTEX_INITIALIZER;
};

void releaseAll();

CState& state() {
  static CState s;
  return s;
}

}  // namespace

namespace {

void run(void (*step)()) {
  if (step) step();
}

}  // namespace

void CComponent::startup(const CEmbeddedResource* resources, const CCreatorEntry* types,
                         const CEditorState& editor) {
  CState& s = state();
  if (s.started) return;
  s.started = true;
  s.editor = editor;
  s.startNsec = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  // Timing lines of the description loader count from the same moment.
  CXMLData::setStartTime(s.startNsec);
  CRandomSeed::process().init();
  // The log's mutex is made with its first use.
  CZunMemAllocator::startup();
  CBenchCounter::reset();
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  s.processorCount = online > 0 ? int32_t(online) : 1;
  (void)CString::empty();
  s.emptyEditorBuffer = poolNew<CByteBuffer>();
  CBuildOptions::options().clear();
  CBuildOptions::parse(CString(CBuildOptions::text()), CBuildOptions::options());
  CSystem::bundlePath = CString();
  CSystem::bundleFolder = CString();
  s.identity = poolNew<CIdentity>(CIdentity{CString("Tembrik"), CString("Tembrik"),
                                            CString("Audio Plug-Ins"), CString("Surgewinder"),
                                            CString("Surgewinder"), CString("audiounit")});
  CThread::startup();
  CWorkerThreadPool::startup();
  CUpdateNotifier::startup();
  CEmbeddedResources::clear();
  CAppData::startup(s.identity->maker, s.identity->category, s.identity->product);
  run(editor.makeLevelMeterCache);
  CObject::setSharedObject(nullptr);
  run(editor.makeVizSlots);
  s.emptyAudioBuffer = poolNew<CByteBuffer>();
  run(editor.makeEmptyParamStorage);
  run(editor.makeKeyFocus);
  run(editor.makeWindowRegistry);
  run(editor.makeListTexts);
  CFileDialog::startup();
  CUIEventBridge::makeRegistry();
  run(editor.makeResamplerChain);
  run(editor.makeFFTSetupCache);
  CError* err = initApplication(resources, types);
  if (err) CSystem::showErrorBox(err);
}

void CComponent::shutdown() {
  CState& s = state();
  pthread_mutex_lock(&s.instanceMutex);
  const bool instancesOpen = s.started && s.instances > 0;
  if (instancesOpen) s.unloadedWithInstances = true;
  pthread_mutex_unlock(&s.instanceMutex);
  // Instances still open (a host that disposes of them from its own exit-time
  // destructors) keep everything they use: the process is ending and takes it back.
  if (!instancesOpen) releaseAll();
}

void CComponent::retainInstance() {
  CState& s = state();
  // The pool's exit-time teardown waits for every instance too.
  CZunMemAllocator::retainUse();
  pthread_mutex_lock(&s.instanceMutex);
  ++s.instances;
  pthread_mutex_unlock(&s.instanceMutex);
}

void CComponent::releaseInstance() {
  CState& s = state();
  pthread_mutex_lock(&s.instanceMutex);
  --s.instances;
  pthread_mutex_unlock(&s.instanceMutex);
  CZunMemAllocator::releaseUse();
}

bool CComponent::unloadedWithInstances() {
  CState& s = state();
  pthread_mutex_lock(&s.instanceMutex);
  const bool unloaded = s.unloadedWithInstances;
  pthread_mutex_unlock(&s.instanceMutex);
  return unloaded;
}

namespace {

void releaseAll() {
  CState& s = state();
  if (!s.started) return;
  finalizeApplication();
  run(s.editor.releaseFFTSetupCache);
  run(s.editor.releaseResamplerChain);
  CUIEventBridge::freeRegistryTree();
  CFileDialog::teardown();
  run(s.editor.releaseListTexts);
  run(s.editor.releaseWindowRegistry);
  run(s.editor.releaseKeyFocus);
  run(s.editor.releaseEmptyParamStorage);
  poolDelete(s.emptyAudioBuffer);
  s.emptyAudioBuffer = nullptr;
  run(s.editor.releaseVizSlots);
  // The shared object goes while the class records and registries it was made with
  // still exist.
  if (CObject* shared = CObject::sharedObject()) shared->destroy();
  CObject::setSharedObject(nullptr);
  CApplication::clearSetupFailure();
  CTypeRegistry::releaseAll();
  run(s.editor.releaseLevelMeterCache);
  CAppData::teardown();
  CEmbeddedResources::clear();
  CUpdateNotifier::teardown();
  CWorkerThreadPool::teardown();
  CThread::teardown();
  poolDelete(s.identity);
  s.identity = nullptr;
  CSystem::releasePaths();
  CBuildOptions::options().clear();
  poolDelete(s.emptyEditorBuffer);
  s.emptyEditorBuffer = nullptr;
  CBenchCounter::report();
  CRandomSeed::process().release();
  s.editor = CEditorState();
  s.started = false;
}

}  // namespace

uint64_t CComponent::startNsec() {
  return state().startNsec;
}

double CComponent::secondsSinceStart() {
  return double(clock_gettime_nsec_np(CLOCK_UPTIME_RAW) - state().startNsec) * 1e-9;
}

int32_t CComponent::processorCount() {
  return state().processorCount;
}

const CIdentity& CComponent::identity() {
  static const CIdentity none;
  return state().identity ? *state().identity : none;
}

const CByteBuffer& CComponent::emptyEditorBuffer() {
  static const CByteBuffer none{};
  return state().emptyEditorBuffer ? *state().emptyEditorBuffer : none;
}

const CByteBuffer& CComponent::emptyAudioBuffer() {
  static const CByteBuffer none{};
  return state().emptyAudioBuffer ? *state().emptyAudioBuffer : none;
}

bool CComponent::isStarted() {
  return state().started;
}

}  // namespace zun
