#include "CAppData.h"

#include <unistd.h>

#include <cerrno>

#include "CError.h"
#include "CFileStream.h"
#include "CLog.h"
#include "CResourceReader.h"
#include "CStringItem.h"
#include "CSystem.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CAppData";

CAppData* s_global = nullptr;
CAppData* s_group = nullptr;
CAppData* s_local = nullptr;

class CMutexLock {
public:
  explicit CMutexLock(pthread_mutex_t& m) : m_mutex(m) { pthread_mutex_lock(&m_mutex); }
  ~CMutexLock() { pthread_mutex_unlock(&m_mutex); }

private:
  pthread_mutex_t& m_mutex;
};

void logAndFree(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

}  // namespace

bool (*CAppData::s_beforeReplace)(const CString& tempPath, const CString& path) = nullptr;

CAppData::CAppData(const CString& folderPart, const CString& sideFolder,
                   const CString& resourcePrefix)
    : m_folderPart(folderPart), m_sideFolder(sideFolder), m_resourcePrefix(resourcePrefix) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_storeMutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

CAppData::~CAppData() {
  m_cache.clear();
  m_ids.clear();
  pthread_mutex_destroy(&m_storeMutex);
}

CAppDataGlobal::CAppDataGlobal(const CString& maker)
    : CAppData(maker + "/", CString(), CString("AppDataGlobal_")) {}

CAppDataGroup::CAppDataGroup(const CString& maker, const CString& category)
    : CAppData(maker + "/" + category + "/", CString(), CString("AppDataGroup_")) {}

CAppDataLocal::CAppDataLocal(const CString& maker, const CString& category, const CString& product)
    : CAppData(maker + "/" + category + "/" + product + "/", product + "/",
               CString("AppDataLocal_")) {}

bool CAppData::isValidDataName(const CString& name) {
  if (name.isEmpty() || name.at(0) == '.') return false;
  for (int32_t i = 0; i < name.length(); ++i) {
    const uint32_t c = name.at(i);
    if (c < 32 || c == '/' || c == '\\' || c == 127) return false;
  }
  return true;
}

CString CAppData::storeFolder() {
  CMutexLock lock(m_storeMutex);
  return m_pathsOk ? m_storeFolder : CString();
}

bool CAppData::initPaths() {
  if (m_pathsInitialised) return m_pathsOk != 0;
  m_pathsInitialised = 1;
  const CString user = CSystem::getUserPrefsFolder();
  const CString& bundle = CSystem::bundleFolder;
  if (!bundle.isEmpty()) {
    if (!m_sideFolder.isEmpty()) {
      m_sidePath = bundle + m_sideFolder;
      if (!CSystem::folderExists(m_sidePath)) m_sidePath = CString();
    }
    const int32_t slash = m_folderPart.find(CString("/"), 0);
    if (slash >= 0) {
      m_storeFolder = bundle + m_folderPart.substring(0, slash) + " Settings";
      // Only a folder the user made switches the stores to portable mode.
      if (CSystem::folderExists(m_storeFolder))
        m_storeFolder.append(m_folderPart.substring(slash, m_folderPart.length() - slash));
      else
        m_storeFolder = CString();
    }
  }
  if (!m_storeFolder.isEmpty()) {
    if (!user.isEmpty()) m_prefsFolder = user + m_folderPart;
    m_pathsOk = 1;
    return true;
  }
  if (user.isEmpty()) return false;
  m_storeFolder = user + m_folderPart;
  m_pathsOk = 1;
  return true;
}

void CAppData::prepareFolders() {
  if (!m_pathsInitialised) {
    const bool ok = initPaths();
    m_foldersAttempted = 1;
    if (ok) m_foldersReady = CSystem::createFolders(m_storeFolder) ? 1 : 0;
    return;
  }
  if (m_foldersAttempted) return;
  m_foldersAttempted = 1;
  if (m_pathsOk) m_foldersReady = CSystem::createFolders(m_storeFolder) ? 1 : 0;
}

int64_t CAppData::dataIdLocked(const CString& name) {
  bool inserted = false;
  auto* node = m_ids.findOrInsert(name, &inserted);
  if (inserted) node->value = ++m_lastDataId;
  return node->value;
}

int64_t CAppData::getDataId(const CString& name) {
  CMutexLock lock(m_storeMutex);
  return dataIdLocked(name);
}

int64_t CAppData::getUpdateKey(const void* argument) {
  return argument ? getDataId(*static_cast<const CString*>(argument)) : 0;
}

CInputStream* CAppData::openItem(const CString& name, CFileReader& file, CResourceReader& resource) {
  for (const CString* folder : {&m_storeFolder, &m_prefsFolder, &m_sidePath}) {
    if (folder->isEmpty() || (folder == &m_storeFolder && !m_pathsOk)) continue;
    if (CError* e = file.open(*folder + name, false)) {
      CError::free(e);
      continue;
    }
    return &file;
  }
  // Defaults come only from the embedded resources, never from the working folder.
  if (CError* e = resource.open(m_resourcePrefix + name, CResourceReader::EOpen::kResourceOnly)) {
    CError::free(e);
    return nullptr;
  }
  return &resource;
}

void CAppData::read(const CString& name, CByteBuffer& out, uint32_t tag, bool reload) {
  out.clear();
  CMutexLock lock(m_storeMutex);
  initPaths();
  const int64_t id = dataIdLocked(name);
  auto* cached = m_cache.find(id);
  if (cached && !reload) {
    if (cached->value.tag == tag) out = cached->value.data;
    return;
  }
  auto useCache = [&] {
    if (reload && cached)
      out = cached->value.data;
    else
      out.clear();
  };
  // A name that cannot be a file name never reaches the file system.
  if (!isValidDataName(name)) {
    useCache();
    return;
  }
  CFileReader file;
  CResourceReader resource;
  CInputStream* source = openItem(name, file, resource);
  if (!source) {
    useCache();
    return;
  }
  if (CError* e = source->readCompressedData(out, tag)) {
    CError::free(e);
    useCache();
  } else {
    CEntry& entry = m_cache.findOrInsert(id)->value;
    entry.tag = tag;
    entry.data = out;
  }
  if (source == &file) CError::free(file.close());
}

CAppData::EReadResult CAppData::readChecked(const CString& name, CByteBuffer& out, uint32_t tag) {
  out.clear();
  CMutexLock lock(m_storeMutex);
  initPaths();
  if (!isValidDataName(name)) return EReadResult::kAbsent;
  CFileReader file;
  CResourceReader resource;
  CInputStream* source = openItem(name, file, resource);
  if (!source) return EReadResult::kAbsent;
  EReadResult result = EReadResult::kRead;
  if (CError* e = source->readCompressedData(out, tag)) {
    CError::free(e);
    out.clear();
    result = EReadResult::kDamaged;
  } else {
    CEntry& entry = m_cache.findOrInsert(dataIdLocked(name))->value;
    entry.tag = tag;
    entry.data = out;
  }
  if (source == &file) CError::free(file.close());
  return result;
}

bool CAppData::moveAside(const CString& name) {
  CMutexLock lock(m_storeMutex);
  initPaths();
  if (!m_pathsOk || !isValidDataName(name)) return false;
  const CString path = m_storeFolder + name;
  if (!CSystem::fileExists(path)) return true;
  const CByteBuffer from = CSystem::toSystemPath(path);
  for (int32_t n = 1; n < 1000; ++n) {
    const CString aside = path + "-damaged" + (n == 1 ? CString() : CString("-") + CString::fromInt(n));
    const CByteBuffer to = CSystem::toSystemPath(aside);
    // link refuses an existing name, so no earlier copy is ever replaced.
    if (::link(reinterpret_cast<const char*>(from.data()), reinterpret_cast<const char*>(to.data())) == 0)
      return ::unlink(reinterpret_cast<const char*>(from.data())) == 0;
    if (errno != EEXIST) return false;
  }
  return false;
}

CError* CAppData::storeFile(const CString& name, const CByteBuffer& data, uint32_t tag) {
  // Replaced whole (CReplacingFile), so a failed or interrupted write leaves the stored
  // value readable.
  const CString path = m_storeFolder + name;
  if (CError* err = CFileWriter::replaceCompressedFile(path, data, tag, s_beforeReplace))
    return CError::make(err, CString(kPath), __LINE__, name, CString());
  return nullptr;
}

CError* CAppData::writeItem(const CString& name, const CByteBuffer& data, const void* sender,
                            uint32_t tag) {
  // What no block of the tag holds is never taken.
  CError* refused = COutputStream::checkBlockBytes(data.size(), tag);
  if (refused) refused = CError::make(refused, CString(kPath), __LINE__, name, CString());
  int64_t id = 0;
  {
    CMutexLock lock(m_storeMutex);
    if (!refused) {
      prepareFolders();
      if (!m_foldersReady)
        refused = CError::make(nullptr, CString(kPath), __LINE__, name,
                               CString("@zunstr_CAppData_write_NoFolder The settings folder '%1' "
                                       "cannot be made."),
                               m_storeFolder);
      else if (!isValidDataName(name))
        refused = CError::make(nullptr, CString(kPath), __LINE__, name,
                               CString("@zunstr_CAppData_write_InvalidName App data name refused "
                                       "as a file name: '%1'."),
                               name);
    }
    // Cached only once stored. A refused or failed write drops the cached copy (the file may
    // have changed meanwhile, or be left otherwise), so the next read answers what the file
    // holds, never bytes that were not kept nor a copy older than the file.
    id = dataIdLocked(name);
    if (!refused) refused = storeFile(name, data, tag);
    if (refused) {
      m_cache.remove(id);
      return refused;
    }
    CEntry& entry = m_cache.findOrInsert(id)->value;
    entry.tag = tag;
    entry.data = data;
  }
  const CAppDataUpdate update{sender, id};
  notify(&update);
  return nullptr;
}

bool CAppData::write(const CString& name, const CByteBuffer& data, const void* sender,
                     uint32_t tag) {
  if (CError* e = writeItem(name, data, sender, tag)) {
    logAndFree(e);
    return false;
  }
  return true;
}

CString CAppData::readString(CAppData* store, const CString& name, const CString& def) {
  if (!store) return def;
  CByteBuffer data;
  store->read(name, data, kAppDataString, false);
  return CStringItem::decode(data, def);
}

bool CAppData::writeString(CAppData* store, const CString& name, const CString& value,
                           const void* sender) {
  CByteBuffer data;
  if (!store || !CStringItem::encode(value, data)) return false;
  return store->write(name, data, sender, kAppDataString);
}

CAppData* CAppData::global() {
  return s_global;
}
CAppData* CAppData::group() {
  return s_group;
}
CAppData* CAppData::local() {
  return s_local;
}

void CAppData::startup(const CString& maker, const CString& category, const CString& product) {
  if (s_global) return;
  s_global = poolNew<CAppDataGlobal>(maker);
  s_group = poolNew<CAppDataGroup>(maker, category);
  s_local = poolNew<CAppDataLocal>(maker, category, product);
}

void CAppData::teardown() {
  poolDelete(s_local);
  poolDelete(s_group);
  poolDelete(s_global);
  s_local = s_group = s_global = nullptr;
}

}  // namespace zun
