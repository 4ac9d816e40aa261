#pragma once

// The protocol of an AudioUnit's Cocoa view factory: the class the unit's Cocoa view
// property names adopts it, and a host makes the factory through the runtime's class
// lookup and asks it for the editor's view. Its operations are virtual, so they run in
// the plug-in's module whoever calls them.

#include "AppKit.h"
#include "AudioUnitTypes.h"

class AUCocoaUIBase : public NSObject {
public:
  virtual unsigned interfaceVersion() const = 0;
  virtual const char* description() const = 0;
  // A new view for unit (one reference for the caller), or null.
  virtual NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) = 0;
};
