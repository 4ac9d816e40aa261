#pragma once

// The process-wide file dialog. Callers hand it a request and never wait: one turn of the
// main run loop later the system's open or save panel runs modally, the chosen names go
// to the asking object as its result event, the chosen directory is remembered in the
// app data, and one more turn later the request is closed and forgotten. A cancelled
// panel answers nothing.

#include <pthread.h>

#include <cstdint>

#include "CAttrValue.h"
#include "CError.h"
#include "CMap.h"
#include "CString.h"
#include "CStringList.h"

class CWindowCocoaFileDialog_k4tzrw0e;

namespace zun {

class CObject;

struct CFileDialogRequest {
  enum : uint32_t { kOpen = 0, kSave = 1, kDirectory = 2 };
  uint32_t mode = kOpen;
  // Replaced by the remembered directory when a directory key is given.
  CString directory = CString(".");
  // Proposed name (save) or the name field (open).
  CString fileName;
  // Appended to chosen names without an extension; empty: the first of extensions.
  CString defaultExtension;
  // Extension to description; the allowed types are the keys in key order.
  CMap<CString, CString> extensions;
  bool allowMultiple = false;
  CString resultEvent;
  // Copied into the result event's data.
  CAttrMap eventData;
  // App-data item remembering the last directory: a leading "/" selects the global store
  // (the "/" is not part of the name), else the local store; empty remembers nothing.
  CString directoryKey;
};

class CFileDialog {
public:
  struct Record {
    CWindowCocoaFileDialog_k4tzrw0e* target = nullptr;
    CFileDialogRequest request;
    CString ownerName;
    uint32_t ownerServer = 0;
  };

  CFileDialog();
  ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // Start-up hook of the application set-up; nothing to prepare on this platform.
  CError* init(const CString& applicationId);

  // Starts a request for owner; the panel opens one run-loop turn later. An invalid
  // mode or an unreadable remembered directory fails and stores nothing.
  CError* open(CObject* owner, const CFileDialogRequest& request);
  // Runs the request's panel and sends the result (posted by open).
  CError* handleEvent(int32_t id);
  // Sends the result event for the chosen entries (none: cancelled), remembers the
  // directory and posts the close.
  void sendResult(int32_t id, const CStringList& entries);
  // Closes the native target and forgets the request (posted by sendResult).
  void closeRequest(int32_t id);
  // A copy of the stored record; one with a null target when id is not stored.
  Record findRequest(int32_t id);
  int32_t requestCount();

  // The process-wide dialog; null before startup and after teardown.
  static CFileDialog* global();
  static void startup();
  static void teardown();

  // The name with each of | \ / * " > < ? replaced by a space (names proposed for saving).
  static CString cleanSaveName(const CString& name);
  // name, or name + "." + extension when name is not empty, has no extension and
  // extension is not empty.
  static CString completeName(const CString& name, const CString& extension);

private:
  void removeRequest(int32_t id);
  // The store a directory key selects and the item name in it.
  static class CAppData* directoryStore(const CString& key, CString& name);

  CMap<int32_t, Record> m_requests;
  int32_t m_nextId = 1;
  pthread_mutex_t m_mutex;  // recursive
};

}  // namespace zun
