// The tests' way into a build of the component: C functions that reach its application,
// its stores, its log and its builder from a harness that loaded it. Linked only into the
// tests' build (surgewinder_seams), never into the shipped library, whose interface is its
// entry points alone.

#include <time.h>

#include <cstring>

#include "CAppData.h"
#include "CApplication.h"
#include "CAudioBuilder.h"
#include "CLog.h"
#include "CObject.h"

namespace {

void copyText(const zun::CString& text, char* out, int size) {
  if (!out || size <= 0) return;
  const zun::CByteBuffer bytes = text.toUTF8();
  const int n = bytes.size() > 0 ? int(bytes.size()) - 1 : 0;
  const int copied = n < size - 1 ? n : size - 1;
  if (copied > 0) std::memcpy(out, bytes.data(), size_t(copied));
  out[copied] = 0;
}

zun::CAppData* store(int which) {
  switch (which) {
    case 0:
      return zun::CAppData::global();
    case 1:
      return zun::CAppData::group();
    default:
      return zun::CAppData::local();
  }
}

}  // namespace

#define ZUN_EXPORT extern "C" __attribute__((visibility("default")))

ZUN_EXPORT void* zunApplication() {
  return zun::CApplication::instance();
}

ZUN_EXPORT void* zunSharedObject() {
  return zun::CObject::sharedObject();
}

// A root for an instance or an editor view; 0 on success, else the error's first line.
ZUN_EXPORT int zunInitRootObject(void** out, char* message, int size) {
  zun::CApplication* app = zun::CApplication::instance();
  zun::CObject* root = nullptr;
  zun::CError* e = app ? app->initRootObject(&root, zun::CString())
                       : zun::CError::make(nullptr, zun::CString("tests/component/ComponentSeams"),
                                           __LINE__, zun::CString(),
                                           zun::CString("@zunstr_Component_NoApplication No "
                                                        "application."));
  if (e) {
    copyText(*e->lines()[0], message, size);
    zun::CError::free(e);
    return 1;
  }
  *out = root;
  return 0;
}

ZUN_EXPORT unsigned zunRootServerId(void* root) {
  return static_cast<zun::CObject*>(root)->getNotifyServerId();
}

ZUN_EXPORT void zunDestroyRoot(void* root) {
  static_cast<zun::CObject*>(root)->destroy();
}

// The string form of an attribute of the shared object ("" when none).
ZUN_EXPORT void zunSharedAttribute(const char* name, char* out, int size) {
  zun::CObject* shared = zun::CObject::sharedObject();
  copyText(shared ? shared->getAttrString(zun::CString(name)) : zun::CString(), out, size);
}

// Whether the shared object holds the run-time template name.
ZUN_EXPORT int zunSharedHasTemplate(const char* name) {
  zun::CObject* shared = zun::CObject::sharedObject();
  return shared && shared->hasRunTimeTemplate(zun::CString(name)) ? 1 : 0;
}

// Sends the application's log lines to the file at path ("" for none); 0 on success.
ZUN_EXPORT int zunSetLogFile(const char* path) {
  zun::CError* e = zun::CConsole::setLogFilePath(path);
  const int failed = e ? 1 : 0;
  zun::CError::free(e);
  return failed;
}

ZUN_EXPORT int zunWriteString(int which, const char* name, const char* value) {
  return zun::CAppData::writeString(store(which), zun::CString(name), zun::CString(value), nullptr)
             ? 1
             : 0;
}

ZUN_EXPORT void zunReadString(int which, const char* name, char* out, int size) {
  copyText(zun::CAppData::readString(store(which), zun::CString(name), zun::CString()), out, size);
}

// Waits until no build of the shared builder is queued or running (the paced host tests
// wait here before each stretch of output); the bounded form says whether it came by the
// deadline (CLOCK_MONOTONIC).
ZUN_EXPORT void zunWaitBuildsIdle() {
  zun::CAudioBuilder::waitSharedIdle();
}

ZUN_EXPORT int zunWaitBuildsIdleUntil(const timespec* deadline) {
  return zun::CAudioBuilder::waitSharedIdleUntil(*deadline) ? 1 : 0;
}
