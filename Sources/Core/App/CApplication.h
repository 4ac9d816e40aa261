#pragma once

// The process-wide application: one per process, made by the set-up. It fills the type
// registry, indexes the embedded resources, builds the shared object and hands each
// plug-in instance and editor view a root object of its own.

#include <cstdint>

#include "CError.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "CString.h"

namespace zun {

class CApplication {
public:
  CApplication() = default;
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  // Registries, resources and the shared object. Each failing step is logged and the
  // next one runs; a failure of the shared object is also kept for initRootObject.
  CError* init(const CEmbeddedResource* resources, const CCreatorEntry* types);
  CError* initSharedObject(const CString& path);
  // A new root with a notify server of its own; out is written only on success.
  CError* initRootObject(CObject** out, const CString& path);
  // Enters one creator table; an error is passed up.
  CError* registerCreators(const CCreatorEntry* table);
  // Logs "Finalizing application..." and frees the application object.
  void finalize();

  // The process-wide application; null before the set-up, after a failed one and after
  // finalisation.
  static CApplication* instance();
  static void setInstance(CApplication* application);
  // The first line of the kept set-up failure; empty when the set-up went well.
  static CString setupFailure();
  static void clearSetupFailure();
};

// "Tembrik Surgewinder audiounit ": the three words, each followed by a blank.
CString applicationId();
// The set-up run by the static initialiser.
CError* initApplication(const CEmbeddedResource* resources, const CCreatorEntry* types);
// Finalizes the application when there is one. Runs first at unload.
void finalizeApplication();
// Product hooks of each audio instance (nothing to do in this product).
CError* initInstanceHook();
void finalizeInstanceHook();

}  // namespace zun
