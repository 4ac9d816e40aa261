#include "CAudioWrapperAUEntry.h"

#include <pthread.h>

#include "AUPlugInDispatch.h"
#include "CAudioWrapperAU.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

pthread_mutex_t s_openMutex = PTHREAD_MUTEX_INITIALIZER;

void disposeUnit(AUBase* unit) {
  poolDelete(static_cast<CAudioWrapperAU*>(unit));
}

}  // namespace

AudioComponentPlugInInterface* auWrapperFactory(const AudioComponentDescription* desc) {
  return AUPlugInFactory<CAudioWrapperAU>(desc);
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
