#pragma once

// Stand-in for the CoreFoundation bundle look-up. On this platform the component is a
// shared library, and its "bundle" is that library file: the bundle of any identifier is
// the loaded module that holds this code. The environment variable ZUN_BUNDLE_PATH,
// when it holds an absolute path, replaces the module's path (tests point it at a
// temporary folder).

#include "CFBase.h"
#include "CFString.h"
#include "CFURL.h"

typedef const struct CFBundleImpl* CFBundleRef;

// The bundle with that identifier, or null (null or empty identifier, or no module path).
// The reference is not owned by the caller.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
// A new URL (the caller releases it) of the bundle's location.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
