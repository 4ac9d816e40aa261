#pragma once

// What the unit and its editors agree on: the custom property ids of the editors'
// transport and of the window geometry (global scope; "id" is a client id), and the class
// name of the editor view factory the unit's Cocoa view property names.
//   64000         read  4 bytes: a new client id
//   64001         write 4 bytes: releases the client id given as data
//   64002         read 12 bytes: the editor window's width, height and scale (millionths)
//   65000 + id    write n bytes, element n: one request of the client
//   70000 + id    read  n bytes, element n: the client's oldest update, exactly n bytes
//   75000 + id    read  4 bytes: byte size of the client's oldest update, 0 when none

#include "AudioUnitTypes.h"

namespace zun {

inline constexpr AudioUnitPropertyID kAUPropClientId = 64000;
inline constexpr AudioUnitPropertyID kAUPropReleaseClientId = 64001;
inline constexpr AudioUnitPropertyID kAUPropWindowGeometry = 64002;
inline constexpr AudioUnitPropertyID kAUPropMessageIn = 65000;
inline constexpr AudioUnitPropertyID kAUPropMessageOut = 70000;
inline constexpr AudioUnitPropertyID kAUPropMessageSize = 75000;
inline constexpr AudioUnitPropertyID kAUFirstCustomProperty = 64000;

inline constexpr const char* kAUViewFactoryClass = "CAudioWrapperAUViewFactory_k4tzrw0e";

}  // namespace zun
