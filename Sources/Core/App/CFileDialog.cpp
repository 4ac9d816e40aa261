#include "CFileDialog.h"

#include "CAppData.h"
#include "CArray.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CSystem.h"
#include "CWindowCocoaFileDialog.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "NSPanel.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CFileDialog";

CFileDialog* s_dialog = nullptr;

// Index of the last '/' of text, -1 when none.
int32_t lastSlash(const CString& text) {
  for (int32_t i = text.length() - 1; i >= 0; --i)
    if (text.at(i) == '/') return i;
  return -1;
}

void setText(CAttrMap& data, const CString& key, const CString& text) {
  data.findOrInsert(key)->value.setFromString(text);
}

std::string stdUtf8Of(const CString& text) {
  const CByteBuffer bytes = text.toUTF8();
  return bytes.size() ? std::string(reinterpret_cast<const char*>(bytes.data())) : std::string();
}

// The panel's chosen paths, converted in full (surrogate pairs joined).
void collectPaths(const std::vector<CFStringRef>& urls, CStringList& out) {
  for (CFStringRef url : urls) out.add(CSystem::fromCFStringJoined(url));
}

std::vector<std::string> allowedTypes(const CFileDialogRequest& request) {
  std::vector<std::string> types;
  for (auto it = request.extensions.begin(); it != request.extensions.end(); ++it)
    types.push_back(stdUtf8Of((*it).key));
  return types;
}

}  // namespace

CFileDialog::CFileDialog() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

CFileDialog::~CFileDialog() {
  pthread_mutex_lock(&m_mutex);
  for (auto it = m_requests.begin(); it != m_requests.end(); ++it)
    if ((*it).value.target) (*it).value.target->close();
  m_requests.clear();
  pthread_mutex_unlock(&m_mutex);
  pthread_mutex_destroy(&m_mutex);
}

CError* CFileDialog::init(const CString&) {
  return nullptr;
}

CFileDialog* CFileDialog::global() {
  return s_dialog;
}

void CFileDialog::startup() {
  if (!s_dialog) s_dialog = poolNew<CFileDialog>();
}

void CFileDialog::teardown() {
  poolDelete(s_dialog);
  s_dialog = nullptr;
}

CString CFileDialog::cleanSaveName(const CString& name) {
  CString out = name;
  for (const char* c : {"|", "\\", "/", "*", "\"", ">", "<", "?"}) out.replaceAll(c, " ");
  return out;
}

CString CFileDialog::completeName(const CString& name, const CString& extension) {
  if (name.isEmpty() || extension.isEmpty()) return name;
  for (int32_t i = name.length() - 1; i >= 0; --i)
    if (name.at(i) == '.') {
      if (i + 1 < name.length()) return name;
      break;
    }
  return name + "." + extension;
}

CAppData* CFileDialog::directoryStore(const CString& key, CString& name) {
  if (key.length() > 0 && key.at(0) == '/') {
    name = key.substring(1, -1);
    return CAppData::global();
  }
  name = key;
  return CAppData::local();
}

CError* CFileDialog::open(CObject* owner, const CFileDialogRequest& request) {
  if (request.mode > CFileDialogRequest::kDirectory)
    return CError::make(
        nullptr, CString(kPath), __LINE__, CString::empty(),
        CString("@zunstr_CFileDialog_handleEvent_InvalidMode Invalid file dialog mode."));
  Record record;
  record.request = request;
  if (owner) {
    record.ownerName = owner->getFullName();
    if (CNotifyServer* server = owner->getNotifyServer()) record.ownerServer = server->instanceId();
  }
  CFileDialogRequest& r = record.request;
  if (r.mode == CFileDialogRequest::kSave) r.fileName = cleanSaveName(r.fileName);
  if (r.defaultExtension.isEmpty() && !r.extensions.isEmpty())
    r.defaultExtension = (*r.extensions.begin()).key;
  if (!r.directoryKey.isEmpty()) {
    CString name;
    if (CAppData* store = directoryStore(r.directoryKey, name)) {
      CByteBuffer data;
      store->read(name, data, kAppDataRaw, false);
      if (data.size() > 0) {
        CMemoryReader reader(data.data(), int32_t(data.size()));
        CString directory;
        if (CError* e = reader.readString(directory))
          return CError::make(e, CString(kPath), __LINE__, r.directoryKey, CString::empty());
        r.directory = directory;
      }
    }
  }
  auto* target = CWindowCocoaFileDialog_k4tzrw0e::alloc();
  target->initWithContentRect(NSMakeRect(0, 0, 0, 0), 0, 2, NO);
  target->initZunFileDialog(this);
  record.target = target;
  pthread_mutex_lock(&m_mutex);
  const int32_t id = m_nextId++;
  m_requests.findOrInsert(id)->value = record;
  pthread_mutex_unlock(&m_mutex);
  target->postZunEventOpen(id);
  return nullptr;
}

CError* CFileDialog::handleEvent(int32_t id) {
  const Record record = findRequest(id);
  if (!record.target) return nullptr;
  const CFileDialogRequest& r = record.request;
  CStringList entries;
  if (r.mode == CFileDialogRequest::kDirectory) {
    if (NSOpenPanel* panel = NSOpenPanel::openPanel()) {
      panel->setCanChooseDirectories(YES);
      panel->setCanChooseFiles(NO);
      if (panel->runModal() == NSModalResponseOK && !panel->URLs().empty())
        entries.add(CSystem::fromCFStringJoined(panel->URLs()[0]));
      objc_release(panel);
    }
  } else if (r.mode == CFileDialogRequest::kSave || r.mode == CFileDialogRequest::kOpen) {
    NSOpenPanel* open = r.mode == CFileDialogRequest::kOpen ? NSOpenPanel::openPanel() : nullptr;
    NSSavePanel* panel = r.mode == CFileDialogRequest::kOpen ? open : NSSavePanel::savePanel();
    if (panel) {
      panel->setExtensionHidden(NO);
      panel->setAllowedFileTypes(allowedTypes(r));
      panel->setAllowsOtherFileTypes(NO);
      if (!r.fileName.isEmpty()) {
        CFStringRef name = r.fileName.toCFString();
        panel->setNameFieldStringValue(name);
        if (name) CFRelease(name);
      }
      if (open) open->setAllowsMultipleSelection(r.allowMultiple ? YES : NO);
      if (panel->runModal() == NSModalResponseOK) {
        if (!open) {
          if (panel->URL()) entries.add(CSystem::fromCFStringJoined(panel->URL()));
        } else if (!r.allowMultiple) {
          if (!open->URLs().empty()) entries.add(CSystem::fromCFStringJoined(open->URLs()[0]));
        } else {
          CStringList paths;
          collectPaths(open->URLs(), paths);
          for (int32_t i = 0; i < paths.count(); ++i) {
            const CString& path = paths.at(i);
            const int32_t slash = lastSlash(path);
            if (i == 0) entries.add(slash >= 0 ? path.substring(0, slash) : CString());
            entries.add(slash >= 0 ? path.substring(slash + 1, -1) : path);
          }
        }
      }
      objc_release(panel);
    }
  } else {
    return CError::make(
        nullptr, CString(kPath), __LINE__, CString::empty(),
        CString("@zunstr_CFileDialog_handleEvent_InvalidMode Invalid file dialog mode."));
  }
  sendResult(id, entries);
  return nullptr;
}

void CFileDialog::sendResult(int32_t id, const CStringList& entries) {
  const Record record = findRequest(id);
  if (!record.target) return;
  const CFileDialogRequest& r = record.request;
  if (entries.count() > 0 && !entries.at(0).isEmpty()) {
    CAttrMap data(r.eventData);
    CString path;
    if (entries.count() == 1) {
      CString name;
      if (r.mode == CFileDialogRequest::kDirectory) {
        path = entries.at(0);
      } else {
        const CString& entry = entries.at(0);
        const int32_t slash = lastSlash(entry);
        path = slash >= 0 ? entry.substring(0, slash + 1) : CString();
        name =
            completeName(slash >= 0 ? entry.substring(slash + 1, -1) : entry, r.defaultExtension);
      }
      if (r.allowMultiple) {
        data.findOrInsert(CString("count"))->value.setInt(1);
        setText(data, CString("0"), name);
      } else {
        setText(data, CString("filename"), name);
      }
    } else {
      path = entries.at(0) + "/";
      int32_t count = 0;
      for (int32_t i = 1; i < entries.count(); ++i) {
        if (entries.at(i).isEmpty()) continue;
        setText(data, CString::fromInt(count++), completeName(entries.at(i), r.defaultExtension));
      }
      data.findOrInsert(CString("count"))->value.setInt(count);
    }
    setText(data, CString("path"), path);
    if (!r.directoryKey.isEmpty()) {
      CString name;
      if (CAppData* store = directoryStore(r.directoryKey, name)) {
        CWriteSeqBuffer buffer;
        buffer.writeString(path);
        CByteBuffer bytes;
        buffer.copyTo(bytes);
        store->write(name, bytes, this, kAppDataRaw);  // a failed write logs itself
      }
    }
    if (CError* e = CNotifyServer::sendToServer(record.ownerServer, record.ownerName, r.resultEvent,
                                                data)) {
      CError::log(e);
      CError::free(e);
    }
  }
  record.target->postZunEventClose(id);
}

void CFileDialog::closeRequest(int32_t id) {
  pthread_mutex_lock(&m_mutex);
  auto* node = m_requests.find(id);
  CWindowCocoaFileDialog_k4tzrw0e* target = node ? node->value.target : nullptr;
  removeRequest(id);
  pthread_mutex_unlock(&m_mutex);
  if (target) target->close();
}

CFileDialog::Record CFileDialog::findRequest(int32_t id) {
  pthread_mutex_lock(&m_mutex);
  Record out;
  if (auto* node = m_requests.find(id)) out = node->value;
  pthread_mutex_unlock(&m_mutex);
  return out;
}

int32_t CFileDialog::requestCount() {
  pthread_mutex_lock(&m_mutex);
  const int32_t n = m_requests.count();
  pthread_mutex_unlock(&m_mutex);
  return n;
}

void CFileDialog::removeRequest(int32_t id) {
  m_requests.remove(id);
}

}  // namespace zun
