#include "CApplication.h"

#include "CBuildOptions.h"
#include "CClassInfo.h"
#include "CFileDialog.h"
#include "CLog.h"
#include "CNotifyServer.h"
#include "CSystem.h"
#include "CZunMemAllocator.h"
#include "FftCpu.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CApplication";

CApplication* s_application = nullptr;
CString* s_setupFailure = nullptr;

void logStartupError(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

void keepFailure(const CError* e) {
  if (!s_setupFailure) s_setupFailure = poolNew<CString>();
  *s_setupFailure = e && !e->lines().isEmpty() ? *e->lines()[0] : CString();
}

}  // namespace

CApplication* CApplication::instance() {
  return s_application;
}
void CApplication::setInstance(CApplication* application) {
  s_application = application;
}

CString CApplication::setupFailure() {
  return s_setupFailure ? *s_setupFailure : CString();
}

void CApplication::clearSetupFailure() {
  poolDelete(s_setupFailure);
  s_setupFailure = nullptr;
}

CString applicationId() {
  return CString("Tembrik Surgewinder audiounit ");
}

CError* CApplication::registerCreators(const CCreatorEntry* table) {
  if (CError* e = CTypeRegistry::registerCreators(table))
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  return nullptr;
}

CError* CApplication::init(const CEmbeddedResource* resources, const CCreatorEntry* types) {
  CConsole::print("Initializing application...", true);
  CObject::registerHandlers(&CTypeRegistry::plainObjectInfo());
  if (types) logStartupError(registerCreators(types));
  if (resources) CEmbeddedResources::index(resources);
  if (CError* e = initSharedObject(CString("SharedData.xml"))) {
    keepFailure(e);
    logStartupError(e);
  }
  return nullptr;
}

CError* CApplication::initSharedObject(const CString& path) {
  if (CObject::sharedObject())
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CApplication_initSharedObject Shared object already "
                                "exists."));
  // Stored before loading, so that objects made while loading see a shared object.
  CObject* shared = poolNew<CObject>(nullptr);
  CObject::setSharedObject(shared);
  if (!path.isEmpty()) {
    if (CError* e = shared->loadXMLData(path, true))
      return CError::make(e, CString(kPath), __LINE__, CString(), CString());
    return nullptr;
  }
  if (CError* e = shared->init())
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  if (CError* e = shared->initAttrs())
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  if (CError* e = shared->initChilds())
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  return nullptr;
}

CError* CApplication::initRootObject(CObject** out, const CString& path) {
  if (!CObject::sharedObject())
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CApplication_initRootObject No shared object created."));
  // An instance must not run on a half-built shared object: the set-up's failure is
  // handed to every root asked for.
  if (s_setupFailure)
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CApplication_initRootObject_SetupFailed Application "
                                "set-up failed: %1"),
                        *s_setupFailure);
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CError* err = nullptr;
  if (!path.isEmpty()) {
    if ((err = root->loadXMLData(path, true)))
      err = CError::make(err, CString(kPath), __LINE__, CString(), CString());
  } else if ((err = root->init()) || (err = root->initAttrs()) || (err = root->initChilds())) {
    err = CError::make(err, CString(kPath), __LINE__, CString(), CString());
  }
  if (err) {
    root->destroy();
    return err;
  }
  *out = root;
  return nullptr;
}

void CApplication::finalize() {
  CConsole::print("Finalizing application...", true);
  if (s_application == this) s_application = nullptr;
  poolDelete(this);
}

CError* initApplication(const CEmbeddedResource* resources, const CCreatorEntry* types) {
  (void)cpuSelectVariant();
  if (CFileDialog* dialog = CFileDialog::global()) {
    if (CError* e = dialog->init(applicationId()))
      return CError::make(e, CString("Sources/Core/Application"), 189, CString(), CString());
  }
  CSystem::init(CBuildOptions::get("_bundle-id"));
  s_application = poolNew<CApplication>();
  if (CError* e = s_application->init(resources, types)) {
    s_application->finalize();
    s_application = nullptr;
    return e;
  }
  return nullptr;
}

void finalizeApplication() {
  if (!s_application) return;
  s_application->finalize();
  s_application = nullptr;
}

CError* initInstanceHook() {
  return nullptr;
}
void finalizeInstanceHook() {}

}  // namespace zun
