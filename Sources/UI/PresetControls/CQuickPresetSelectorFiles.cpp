// The quick preset selector's preset files: dialogs, loading and activating a file, and
// saving the registry's current preset when the audio side answers.

#include "CAudioInterfaceClient.h"
#include "CFileDialog.h"
#include "CLog.h"
#include "CPresetManager.h"
#include "CQuickPresetSelector.h"
#include "CUIParam.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CQuickPresetSelector";
constexpr const char* kTokenKey = "dialog-token";

CString stringOf(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(CString(key));
  return n ? n->value.getString() : CString();
}

}  // namespace

CError* CQuickPresetSelector::openDialog(bool save) {
  CFileDialog* dialog = CFileDialog::global();
  if (!dialog) return nullptr;
  CFileDialogRequest request;
  request.mode = save ? CFileDialogRequest::kSave : CFileDialogRequest::kOpen;
  request.extensions.findOrInsert(getAttrString("preset-file-ext"))->value = getAttrString("preset-file-descr");
  request.resultEvent = CString(save ? "on-save-preset" : "on-load-preset");
  request.directoryKey = getAttrString("preset-file-defpath");
  if (save)
    if (CUIParam* param = titleParam()) request.fileName = param->getValueText(0, 0, -1, 0);
  // The answer must carry this token: only a dialog this selector opened reads or writes.
  const int32_t token = m_nextToken++;
  request.eventData.findOrInsert(CString(kTokenKey))->value.setInt(token);
  if (CError* e = dialog->open(this, request)) return ZUN_LOCATION(kPath, e, getFullName());
  m_dialogTokens[save ? 1 : 0] = token;
  return nullptr;
}

CError* CQuickPresetSelector::onLoadPreset() {
  return openDialog(false);
}

CError* CQuickPresetSelector::onSavePreset() {
  return openDialog(true);
}

CError* CQuickPresetSelector::chosenFile(CAttrMap& data, int32_t& token, CString& path, const char* what) {
  path = CString();
  const CString fileName = stringOf(data, "filename");
  if (fileName.isEmpty()) return nullptr;
  CAttrMap::CNode* carried = data.find(CString(kTokenKey));
  if (token == 0 || !carried || carried->value.getInt() != token) {
    CConsole::printNamed("Preset file answer of no dialog of this selector ignored", getFullName());
    return nullptr;
  }
  token = 0;
  const CString folder = stringOf(data, "path");
  if (!CPresetManager::isSafeFileChoice(fileName, folder))
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CQuickPresetSelector_chosenFile_Refused Refused preset file '%1' in '%2' (%3)."),
                        fileName, folder, CString(what));
  path = folder.at(folder.length() - 1) == '/' ? folder + fileName : folder + "/" + fileName;
  return nullptr;
}

CError* CQuickPresetSelector::onPerformLoadPreset(CAttrMap& data) {
  CString path;
  if (CError* e = chosenFile(data, m_dialogTokens[0], path, "load")) return ZUN_LOCATION(kPath, e, getFullName());
  if (path.isEmpty()) return nullptr;
  if (m_listenId == kNoListen)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CQuickPresetSelector_onPerformLoadPreset_NoRegistry No preset registry is listened to."));
  CAudioPreset preset;
  if (CError* e = preset.loadFile(path, true)) return ZUN_LOCATION(kPath, e, getFullName());
  CAudioInterfaceClient* client = m_client.get();
  if (!client) return nullptr;
  if (!client->activatePreset(m_listenId, preset, CParamInterfaceClient::kAllPresetGroups)) {
    CConsole::printNamed("Error loading preset", getFullName());
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CQuickPresetSelector_onPerformLoadPreset_NotSent Error loading preset '%1'."), path);
  }
  return nullptr;
}

CError* CQuickPresetSelector::onPerformSavePreset(CAttrMap& data) {
  CString path;
  if (CError* e = chosenFile(data, m_dialogTokens[1], path, "save")) return ZUN_LOCATION(kPath, e, getFullName());
  if (path.isEmpty()) return nullptr;
  if (m_listenId == kNoListen)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CQuickPresetSelector_onPerformSavePreset_NoRegistry No preset registry is listened to."));
  CAudioInterfaceClient* client = m_client.get();
  if (!client) return nullptr;
  const uint32_t r = m_nextRequest++;
  CRequest& request = m_requests.findOrInsert(r)->value;
  request.path = path;
  request.writeToFile = 1;
  client->requestPreset(m_listenId, r, false, -1, CParamInterfaceClient::kAllPresetGroups);
  return nullptr;
}

CError* CQuickPresetSelector::onRegistryPreset(uint32_t requestNumber, const CAudioPreset& preset) {
  auto* entry = m_requests.find(requestNumber);
  if (!entry) return nullptr;
  if (!entry->value.writeToFile) {
    m_requests.remove(requestNumber);
    return nullptr;
  }
  // Through a temporary file renamed over the old one: a failed write leaves the old file.
  if (CError* e = preset.saveFile(entry->value.path)) return ZUN_LOCATION(kPath, e, getFullName());
  m_requests.remove(requestNumber);
  return nullptr;
}

}  // namespace zun
