#pragma once

// Stand-in for the Objective-C runtime's class lookup. A module registers its classes by
// name with a way to make an instance and the protocols they adopt; a host that got a
// class name from a plug-in (its Cocoa view property) finds the class and makes one.
// The functions have C names so a host finds the ones of the module that owns the
// classes with dlsym, as the platform's runtime is one for the whole process.

#include "AppKit.h"

struct objc_class {
  const char* name;
  NSObject* (*createInstance)();
  // Protocol names the class adopts, ending with null.
  const char* const* protocols;
  objc_class* next;  // registry link, set by objc_registerClassPair
};
typedef objc_class* Class;

#define OBJC_EXPORT __attribute__((visibility("default")))

extern "C" {
// Adds a class to the registry; a second class of the same name is refused (false).
OBJC_EXPORT bool objc_registerClassPair(Class cls);
// The class of that name, or null.
OBJC_EXPORT Class objc_lookUpClass(const char* name);
OBJC_EXPORT const char* class_getName(Class cls);
OBJC_EXPORT bool class_conformsToProtocol(Class cls, const char* protocol);
// A new instance (one reference for the caller), or null.
OBJC_EXPORT NSObject* class_createInstance(Class cls, unsigned long extraBytes);
}

// The protocol name of Cocoa view factories.
constexpr const char* kAUCocoaUIBaseProtocol = "AUCocoaUIBase";
