#pragma once

// The two ways a host builds the plug-in's AudioUnit: the AudioComponent factory and the
// Component Manager entry point. The component library exports both under the names
// CAudioWrapperAUFactory and CAudioWrapperAUEntry.

#include "AudioComponent.h"

namespace zun {

// One block: the plug-in interface record and the storage of one CAudioWrapperAU, built
// when the host opens it.
AudioComponentPlugInInterface* auWrapperFactory(const AudioComponentDescription* desc);

// Open (-1) builds the unit in a pooled block and registers it as the instance's
// storage; every other selector goes to the unit. What a build throws becomes a status.
OSStatus auWrapperEntry(ComponentParameters* params, void* storage);

}  // namespace zun
