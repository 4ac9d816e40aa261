#include "ObjCRuntime.h"

#include <pthread.h>

#include <cstring>

namespace {

pthread_mutex_t g_classesMutex = PTHREAD_MUTEX_INITIALIZER;
Class g_classes = nullptr;

Class findLocked(const char* name) {
  for (Class c = g_classes; c; c = c->next)
    if (std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

}  // namespace

extern "C" bool objc_registerClassPair(Class cls) {
  if (!cls || !cls->name || !cls->createInstance) return false;
  pthread_mutex_lock(&g_classesMutex);
  const bool added = !findLocked(cls->name);
  if (added) {
    cls->next = g_classes;
    g_classes = cls;
  }
  pthread_mutex_unlock(&g_classesMutex);
  return added;
}

extern "C" Class objc_lookUpClass(const char* name) {
  if (!name) return nullptr;
  pthread_mutex_lock(&g_classesMutex);
  Class c = findLocked(name);
  pthread_mutex_unlock(&g_classesMutex);
  return c;
}

extern "C" const char* class_getName(Class cls) {
  return cls ? cls->name : "nil";
}

extern "C" bool class_conformsToProtocol(Class cls, const char* protocol) {
  if (!cls || !protocol || !cls->protocols) return false;
  for (const char* const* p = cls->protocols; *p; ++p)
    if (std::strcmp(*p, protocol) == 0) return true;
  return false;
}

extern "C" NSObject* class_createInstance(Class cls, unsigned long) {
  return cls ? cls->createInstance() : nullptr;
}
