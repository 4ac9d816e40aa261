#pragma once

// The two ways a host reaches a unit. A plug-in factory hands out one block: the
// plug-in interface record, how to build and destroy the unit, and the unit's storage;
// the host opens it (the unit is built there and its post-constructor runs), looks up
// its methods and closes it (the unit is destroyed and the block freed). A component
// entry point builds the unit itself on the open selector and passes every other call
// to AUBase::ComponentEntryDispatch.

#include <new>

#include "AUBase.h"

struct AUPlugInInstance {
  AudioComponentPlugInInterface mPlugInInterface;  // first member: self points here
  // Builds the unit in the storage behind this record.
  AUBase* (*mConstruct)(AUPlugInInstance* self, AudioComponentInstance instance);
  // Destroys the unit when built and frees the whole block.
  void (*mDestruct)(AUPlugInInstance* self);
  AUBase* mUnit;  // null until opened
  void* mReserved;
};

// The plug-in interface functions of every unit.
OSStatus AUPlugInOpen(void* self, AudioComponentInstance instance);
OSStatus AUPlugInClose(void* self);
AudioComponentMethod AUPlugInLookup(SInt16 selector);

// Runs one call of the component entry point on the unit, including
// kComponentCloseSelect (PreDestructor, then the unit's disposer). The open selector is
// the entry point's own business: here it is kAudio_ParamError.
OSStatus AUComponentEntryDispatch(ComponentParameters* params, AUBase* unit);

// Set-up the SDK needs once per process before a unit is built through an entry point.
// Safe to call any number of times from any thread.
void AUEnsureProcessSetUp();

// A plug-in factory for the unit class Impl (constructed as Impl(AudioComponentInstance)).
template <class Impl>
AudioComponentPlugInInterface* AUPlugInFactory(const AudioComponentDescription*) {
  struct Block {
    AUPlugInInstance record;
    alignas(Impl) unsigned char storage[sizeof(Impl)];
  };
  Block* block = new (std::nothrow) Block;
  if (!block) return nullptr;
  block->record =
      AUPlugInInstance{{AUPlugInOpen, AUPlugInClose, AUPlugInLookup, nullptr},
                       [](AUPlugInInstance* self, AudioComponentInstance instance) -> AUBase* {
                         return new (reinterpret_cast<Block*>(self)->storage) Impl(instance);
                       },
                       [](AUPlugInInstance* self) {
                         if (self->mUnit) static_cast<Impl*>(self->mUnit)->~Impl();
                         delete reinterpret_cast<Block*>(self);
                       },
                       nullptr,
                       nullptr};
  return &block->record.mPlugInInterface;
}
