#include "AppTestSupport.h"

#include "CAppData.h"
#include "CClassInfo.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CSystem.h"
#include "AppTypeRows.h"
#include "ObjectTypeRows.h"
#include "TestTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zuntest {

void indexProductResources() {
  // Indexed again on every call: a suite may have cleared the index in between.
  zun::CEmbeddedResources::index(g_zunEmbeddedResources);
  // As the component does before loading: the description reads app-data defaults (the
  // processing modes' names) through the stores. Started again when a suite tore them down.
  if (!zun::CAppData::local())
    zun::CAppData::startup(zun::CString("Tembrik"), zun::CString("Audio Plug-Ins"),
                           zun::CString("Surgewinder"));
}

void ensureTypes() {
  // Checked on every call: an application test that shuts the application down releases the
  // registered types and the shared object for every suite that runs after it.
  if (!zun::CTypeRegistry::find(zun::CString("core:object")))
    zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows});
  // Objects built while no shared object exists belong to it and end read-only.
  if (!zun::CObject::sharedObject())
    zun::CObject::setSharedObject(zun::poolNew<zun::CObject>(nullptr));
}

zun::CObject* makeRoot() {
  ensureTypes();
  return zun::poolNew<zun::CObject>(zun::poolNew<zun::CNotifyServer>());
}

zun::CError* makeChild(zun::CObject* parent, const char* type, const char* name,
                       std::initializer_list<std::pair<const char*, const char*>> attrs,
                       zun::CObject** out) {
  zun::CAttrMap map;
  for (const auto& [key, value] : attrs)
    map.findOrInsert(zun::CString(key))->value.setFromString(zun::CString(value));
  zun::CObject* child = nullptr;
  zun::CError* e = parent->createChild<zun::CObject>(&child, zun::CString(type), zun::CString(name),
                                                     false, nullptr, &map);
  if (out) *out = child;
  return e;
}

PrefsScope::PrefsScope()
    : m_library("ZUN_USER_LIBRARY_DIR", nullptr), m_oldBundleFolder(zun::CSystem::bundleFolder) {
  ::setenv("ZUN_USER_LIBRARY_DIR", (m_root.path() + "/Library").c_str(), 1);
  zun::CSystem::bundleFolder = zun::CString();
}

PrefsScope::~PrefsScope() {
  zun::CSystem::bundleFolder = m_oldBundleFolder;
}

std::string PrefsScope::prefs() const {
  return utf8(zun::CSystem::getUserPrefsFolder());
}

}  // namespace zuntest
