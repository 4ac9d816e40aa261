#pragma once

// The three process-wide app-data stores (global, group, local): small named items kept
// one file per item in the user's Preferences folder, cached in memory after the first
// read, with embedded defaults and listeners told of every stored write.
//
// A write goes to a temporary file in the store's folder, is synced and then renamed over
// the old file, so an interrupted or failed write never loses the value stored before.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CMap.h"
#include "CString.h"
#include "CStringItem.h"
#include "CUpdateNotifier.h"

namespace zun {

class CError;
class CFileReader;
class CInputStream;
class CResourceReader;

// Item tags: the four characters as stored, first character in the lowest byte.
constexpr uint32_t appDataTag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}
inline constexpr uint32_t kAppDataList = appDataTag("alst");
inline constexpr uint32_t kAppDataBank = appDataTag("abnk");
inline constexpr uint32_t kAppDataPreset = appDataTag("aprs");
inline constexpr uint32_t kAppDataRaw = appDataTag("adat");
inline constexpr uint32_t kAppDataString = appDataTag("dstr");
static_assert(kAppDataString == kStringItemTag);

// What listeners receive: the writer (opaque, may be null) and the item's data id.
struct CAppDataUpdate {
  const void* sender;
  int64_t key;
};
static_assert(sizeof(CAppDataUpdate) == sizeof(CUpdateData));

class CAppData : public CUpdateNotifier {
public:
  // folderPart ends with '/'; sideFolder is empty or ends with '/'.
  CAppData(const CString& folderPart, const CString& sideFolder, const CString& resourcePrefix);
  ~CAppData() override;

  // The item's decoded payload; empty when absent, unreadable or of another tag. With
  // reload false a cached item is served without touching the disk.
  void read(const CString& name, CByteBuffer& out, uint32_t tag, bool reload);
  // What readChecked found.
  enum class EReadResult { kRead, kAbsent, kDamaged };
  // The item's payload read from disk (never the cache): kAbsent when neither a file nor
  // an embedded default exists, kDamaged when one exists but holds no block of that tag.
  // A good read refreshes the cache.
  EReadResult readChecked(const CString& name, CByteBuffer& out, uint32_t tag);
  // Keeps a damaged item's file out of the way of the next write: renames it to name +
  // "-damaged" (then "-damaged-2", ...; never over an earlier copy). True when no file of
  // that name is left in the store's folder.
  bool moveAside(const CString& name);
  // Stores the item on disk and, when stored, caches it and notifies the listeners of the
  // name; a failed write drops the item's cached copy, so reads answer what the file holds.
  // Data larger than a block of the tag holds are refused first (neither cached nor
  // stored). Null when the file was written, else why not (for the caller to show).
  CError* writeItem(const CString& name, const CByteBuffer& data, const void* sender,
                    uint32_t tag);
  // writeItem with its failure logged; false when the file was not written.
  bool write(const CString& name, const CByteBuffer& data, const void* sender, uint32_t tag);
  // The name's data id (1, 2, ... in order of first use), assigned when new.
  int64_t getDataId(const CString& name);
  // Listener argument: a const CString* data name.
  int64_t getUpdateKey(const void* argument) override;

  static CString readString(CAppData* store, const CString& name, const CString& def);
  static bool writeString(CAppData* store, const CString& name, const CString& value,
                          const void* sender);

  // Whether name can be a file name inside a store folder: not empty, no separator or
  // control character, not starting with '.' (no "..", no hidden or temporary files).
  static bool isValidDataName(const CString& name);

  const CString& folderPart() const { return m_folderPart; }
  const CString& sideFolder() const { return m_sideFolder; }
  const CString& resourcePrefix() const { return m_resourcePrefix; }
  // The store's folder after path initialisation (empty before or when it failed).
  CString storeFolder();

  // The process-wide stores; null before startup and after teardown.
  static CAppData* global();
  static CAppData* group();
  static CAppData* local();
  // Creates the three stores from the maker, category and product names (later calls do
  // nothing) and destroys them, local first.
  static void startup(const CString& maker, const CString& category, const CString& product);
  static void teardown();

  // Test seam: called after the temporary file is synced and before it replaces the
  // item's file; returning false abandons the write there, as if the process had ended.
  static bool (*s_beforeReplace)(const CString& tempPath, const CString& path);

private:
  struct CEntry {
    uint32_t tag = 0;
    CByteBuffer data;
  };

  bool initPaths();
  void prepareFolders();
  int64_t dataIdLocked(const CString& name);
  CError* storeFile(const CString& name, const CByteBuffer& data, uint32_t tag);
  // The item's file (store folder, preferences folder, side path) or embedded default,
  // opened into one of the two readers; null when there is none.
  CInputStream* openItem(const CString& name, CFileReader& file, CResourceReader& resource);

  CString m_folderPart;
  CString m_sideFolder;
  CString m_resourcePrefix;
  CString m_storeFolder;
  CString m_prefsFolder;
  CString m_sidePath;
  uint8_t m_pathsInitialised = 0;
  uint8_t m_pathsOk = 0;
  uint8_t m_foldersAttempted = 0;
  uint8_t m_foldersReady = 0;
  pthread_mutex_t m_storeMutex;  // recursive
  int64_t m_lastDataId = 0;
  CMap<CString, int64_t> m_ids;
  CMap<int64_t, CEntry> m_cache;
};

class CAppDataGlobal : public CAppData {
public:
  explicit CAppDataGlobal(const CString& maker);
};

class CAppDataGroup : public CAppData {
public:
  CAppDataGroup(const CString& maker, const CString& category);
};

class CAppDataLocal : public CAppData {
public:
  CAppDataLocal(const CString& maker, const CString& category, const CString& product);
};

// A listener owned by an object: onUpdate goes to owner->onAppDataUpdate(update).
template <typename T>
class CAppDataListener : public CUpdateListener {
public:
  explicit CAppDataListener(T* owner) : m_owner(owner) {}
  ~CAppDataListener() override { detach(); }
  void onUpdate(const void* updateData) override {
    m_owner->onAppDataUpdate(*static_cast<const CAppDataUpdate*>(updateData));
  }
  T* owner() const { return m_owner; }

private:
  T* m_owner;
};

}  // namespace zun
