#include "CAudioWrapperAUEntry.h"

#include <pthread.h>

#include <atomic>

#include "AUPlugInDispatch.h"
#include "Application.h"
#include "CAudioWrapperAU.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

pthread_mutex_t s_openMutex = PTHREAD_MUTEX_INITIALIZER;

// A host that disposes of an instance after the component was unloaded at exit (from
// its own static destructors) gets nothing done: the process is ending.
void disposeUnit(AUBase* unit) {
  if (CComponent::unloadedWithInstances()) return;
  poolDelete(static_cast<CAudioWrapperAU*>(unit));
}

// The factory's own destruction, the same function for every block it hands out (stored
// by every open, which may run on several threads at once).
std::atomic<void (*)(AUPlugInInstance*)> s_factoryDestruct{nullptr};

void destructPlugIn(AUPlugInInstance* record) {
  if (CComponent::unloadedWithInstances()) return;
  s_factoryDestruct.load()(record);
}

}  // namespace

AudioComponentPlugInInterface* auWrapperFactory(const AudioComponentDescription* desc) {
  AudioComponentPlugInInterface* plugIn = AUPlugInFactory<CAudioWrapperAU>(desc);
  if (!plugIn) return nullptr;
  // The interface record is the first member of the block's record.
  auto* record = reinterpret_cast<AUPlugInInstance*>(plugIn);
  s_factoryDestruct.store(record->mDestruct);
  record->mDestruct = &destructPlugIn;
  return plugIn;
}

OSStatus auWrapperEntry(ComponentParameters* params, void* storage) {
  if (!params) return kAudio_ParamError;
  if (params->what != kComponentOpenSelect)
    return AUComponentEntryDispatch(params, static_cast<AUBase*>(storage));
  if (params->paramSize < sizeof(uintptr_t)) return kAudio_ParamError;
  auto instance = reinterpret_cast<ComponentInstance>(params->params[0]);
  AUEnsureProcessSetUp();
  pthread_mutex_lock(&s_openMutex);
  CAudioWrapperAU* unit = nullptr;
  const OSStatus status = AUCatchStatus([&]() -> OSStatus {
    unit = poolNew<CAudioWrapperAU>(instance);
    unit->PostConstructor();
    return noErr;
  });
  if (status == noErr) {
    unit->SetDisposer(&disposeUnit);
    SetComponentInstanceStorage(instance, static_cast<AUBase*>(unit));
  } else if (unit) {
    // A unit that cannot serve the host is never handed out.
    poolDelete(unit);
  }
  pthread_mutex_unlock(&s_openMutex);
  return status;
}

}  // namespace zun
