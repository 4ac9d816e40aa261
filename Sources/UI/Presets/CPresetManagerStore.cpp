// The preset manager's bank item, its default preset, and bank and preset files.

#include <cstring>

#include "CAudioInterfaceClient.h"
#include "CDynListPresets.h"
#include "CFileDialog.h"
#include "CLog.h"
#include "CMemoryReader.h"
#include "CPresetManager.h"
#include "CSystem.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "private/CPresetManagerSupport.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CPresetManager";
constexpr const char* kDefaultPresetItem = "default-preset";

CString stringOf(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  return n ? n->value.getString() : CString();
}

bool isControl(uint32_t c) {
  return c < 0x20 || c == 0x7f;
}

int32_t utf8Length(uint32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

CString joinPath(const CString& folder, const CString& name) {
  return folder.at(folder.length() - 1) == '/' ? folder + name : folder + "/" + name;
}

// An error's own message, without its location lines (taken); empty for none.
CString messageOf(CError* e) {
  CString text;
  CError::takeText(e, text, false);
  if (text.length() > 0 && text.at(text.length() - 1) == '\n') text.replace(text.length() - 1, 1, "");
  return text;
}

// What an error command shows of its own: the "title-message" its window's parameters
// give in the description (the one place these texts are written); empty for none.
CString ownMessage(CObject& manager, const char* event) {
  CObject* command = manager.findChild(CString(event));
  const CString params = command ? command->getAttrString("run-event-params") : CString();
  CObject* given = params.isEmpty() ? nullptr : command->findObject(params);
  if (given)
    for (CObject* p : given->getChildren())
      if (p->getAttrString("attr") == CString("title-message")) return p->getAttrString("value");
  return CString();
}

// The name a preset's or bank's payload begins with, as the window shows it (a preset's
// without its registry's prefix).
CString payloadName(const CByteBuffer& payload, bool preset) {
  CMemoryReader reader(payload.data(), int32_t(payload.size()));
  CString name;
  if (CError* e = reader.readString(name)) CError::free(e);
  return preset ? CDynListPresets::displayTitle(name) : name;
}

CString quoted(const CString& text) {
  return CString("'") + text + "'";
}

// What a check of the user banks' bounds names: the preset of a bank, a bank, or the list
// as a whole (whole).
CString boundsSubject(std::span<const CAudioPresetBank* const> banks,
                      const CAudioPresetBankList::CPlace& place, const CString& whole) {
  if (place.bank < 0 || place.bank >= int32_t(banks.size())) return whole;
  const CAudioPresetBank& bank = *banks[size_t(place.bank)];
  const CString named = CString("the bank ") + quoted(bank.name);
  if (const CAudioPreset* p = bank.at(place.preset))
    return CString("The preset ") + quoted(CDynListPresets::displayTitle(p->name)) + " of " + named;
  return CString("The bank ") + quoted(bank.name);
}

// Why a preset of a file is refused: another product made it.
CString foreignPreset(const CString& name) {
  return CString("its preset ") + quoted(CDynListPresets::displayTitle(name)) +
         " was made by another product.";
}

// Why a chosen file could not be loaded, in words rather than the reader's numbers: what
// the file is, told by its first bytes (where a file of each kind holds its tag).
CString unloadableFile(const CString& path, bool bank) {
  const CString kind(bank ? "bank file" : "preset file");
  const CString other(bank ? "preset file" : "bank file");
  // A folder opens and reads as nothing at all, which is no reason a user can act on.
  if (!path.isEmpty() && CSystem::folderExists(path)) return CString("it is a folder, not a ") + kind + ".";
  uint8_t head[4] = {};
  const int32_t got = readTaggedFileHead(path, head);
  if (got < 0) return CString("it cannot be opened: it is not there, or it may not be read.");
  if (got == 0) return CString("it is empty.");
  if (got < 4) return CString("it is too short to be a ") + kind + ".";
  const uint32_t tag = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
  if (tag == (bank ? kBankTag : kPresetTag)) return CString("it is a ") + kind + ", but damaged or cut short.";
  if (tag == (bank ? kPresetTag : kBankTag)) return CString("it is a ") + other + ", not a " + kind + ".";
  // The tag as text when it is one, without the spaces that pad it.
  int32_t n = 4;
  while (n > 0 && head[n - 1] == ' ') --n;
  bool text = n > 0;
  CString begins;
  for (int32_t i = 0; i < n && text; ++i) {
    text = (i == 0 ? head[i] > ' ' : head[i] >= ' ') && head[i] < 0x7F;
    begins.appendChar(char(head[i]));
  }
  if (!text) return CString("it is not a ") + kind + ".";
  return CString("it is not a ") + kind + " (it begins with \"" + begins + "\").";
}

// Why a dialog's answer was refused, in words.
CString refusedChoice(CAttrMap& data) {
  return CString("the name ") + quoted(stringOf(data, "filename")) + " in " +
         quoted(stringOf(data, "path")) + " is not a file in the chosen folder.";
}

bool sameBytes(const CByteBuffer& a, const CByteBuffer& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

void writeCount(COutputStream& out, uint32_t n, CError*& err) {
  const uint8_t bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  err = out.write(bytes, 4);
}

}  // namespace

CError* CPresetManager::runError(const char* event, const CString& message) {
  // The message, when given, follows the command's own on a line of its own: what failed
  // and why.
  CAttrMap data;
  if (!message.isEmpty()) {
    const CString own = ownMessage(*this, event);
    data.findOrInsert(CString("title-message"))->value.setFromString(own.isEmpty() ? message : own + "\n" + message);
  }
  if (CError* e = runCommand(CString(event), message.isEmpty() ? nullptr : &data))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CString CPresetManager::storedListPath() {
  CAppData* s = store();
  return (s ? s->storeFolder() : CString()) + m_storeName;
}

CError* CPresetManager::reportUnreadableList(const char* event, CError* reason) {
  // The reader's own words are positions and byte counts; the user needs only to know the
  // list is damaged (every list written here reads back).
  const bool read = reason != nullptr;
  CError::free(reason);
  CString message = CString("The user banks in '") + storedListPath() + "' cannot be read";
  message = message + (read ? CString(" (it is damaged or cut short)") : CString()) +
            ". The file is kept as it is, and no change is stored in it until it is moved "
            "away or mended.";
  return runError(event, message);
}

// --- The bank item ----------------------------------------------------------------------

CError* CPresetManager::parseBanks(const CByteBuffer& bytes, bool notifyRebuild) {
  // Into a scratch list: the banks change only when the whole item reads.
  CAudioPresetBankList fresh;
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  if (CError* e = fresh.load(reader)) {
    m_storeDamaged = 1;
    if (m_damageReported) {
      CError::free(e);
      return nullptr;
    }
    m_damageReported = 1;
    m_damageJustReported = 1;
    if (CError* c = reportUnreadableList("error-bank-load", e)) return ZUN_LOCATION(kPath, c, getFullName());
    return nullptr;
  }
  m_userBanks.setCapacity(0);
  for (int32_t i = 0; i < fresh.banks.count(); ++i) m_userBanks.add(fresh.banks[i]);
  fresh.banks.clear();
  m_loadedBytes = bytes;
  m_storeDamaged = 0;
  if (notifyRebuild)
    if (CError* e = onPresetUpdate()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::loadBanks(bool reload) {
  if (m_storeName.isEmpty()) return nullptr;
  CAppData* s = store();
  if (!s) return nullptr;
  CByteBuffer bytes;
  if (reload) {
    const CAppData::EReadResult result = s->readChecked(m_storeName, bytes, kBankListTag);
    if (result == CAppData::EReadResult::kAbsent) return nullptr;
    if (result == CAppData::EReadResult::kDamaged) {
      // An empty payload never parses: the same report as a damaged list.
      bytes.clear();
    }
  } else {
    s->read(m_storeName, bytes, kBankListTag, false);
    if (bytes.size() == 0) return nullptr;
  }
  CError* e = parseBanks(bytes, true);
  m_damageJustReported = 0;
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

bool CPresetManager::isStoredItemDamaged() {
  CByteBuffer bytes;
  const CAppData::EReadResult result = store()->readChecked(m_storeName, bytes, kBankListTag);
  if (result != CAppData::EReadResult::kRead) return result == CAppData::EReadResult::kDamaged;
  CAudioPresetBankList list;
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  CError* e = list.load(reader);
  const bool damaged = e != nullptr;
  CError::free(e);
  return damaged;
}

bool CPresetManager::reloadIfChangedElsewhere() {
  if (m_storeName.isEmpty()) return false;
  CAppData* s = store();
  if (!s) return false;
  m_damageJustReported = 0;
  CByteBuffer bytes;
  const CAppData::EReadResult result = s->readChecked(m_storeName, bytes, kBankListTag);
  if (result == CAppData::EReadResult::kAbsent) return false;
  if (result == CAppData::EReadResult::kRead && sameBytes(bytes, m_loadedBytes)) return false;
  if (result == CAppData::EReadResult::kDamaged) bytes.clear();
  logAndFree(parseBanks(bytes, true));
  // A damaged item changes nothing here: the command goes ahead in the window (its save
  // is refused while the item cannot be read).
  return !m_storeDamaged;
}

CError* CPresetManager::saveBanks() {
  if (m_storeName.isEmpty()) return nullptr;
  CAppData* s = store();
  if (!s) return nullptr;
  // A list that cannot be read is the user's to keep, move or mend: never written over
  // or moved without their word, also one damaged since the last load, which only the
  // file shows. The banks stay in the window; a save after the file is gone stores them.
  if (isStoredItemDamaged()) {
    const bool shown = m_damageJustReported;
    m_damageJustReported = 0;
    return shown ? nullptr : reportUnreadableList("error-bank-save", nullptr);
  }
  // Never a list that would not read back; the bank or preset past its bound is named.
  CAudioPresetBankList::CPlace place;
  if (CError* e = CAudioPresetBankList::checkBounds(m_userBanks, &place))
    return runError("error-bank-save", boundsSubject(m_userBanks, place, CString("The user banks")) +
                                           " cannot be stored: " + messageOf(e));
  CWriteSeqBuffer out;
  CPtrList<CByteBuffer> owned;
  for (int32_t b = 0; b < m_userBanks.count(); ++b) {
    auto* bytes = poolNew<CByteBuffer>();
    if (CError* e = serialise(*m_userBanks[b], *bytes)) {
      logAndFree(e);
      poolDelete(bytes);
      continue;
    }
    owned.add(bytes);
  }
  CError* err = nullptr;
  writeCount(out, uint32_t(owned.count()), err);
  for (int32_t i = 0; i < owned.count() && !err; ++i)
    err = out.write(owned[i]->data(), int32_t(owned[i]->size()));
  if (err) return runError("error-bank-save", CString("The user banks cannot be stored: ") + messageOf(err));
  CByteBuffer payload;
  out.copyTo(payload);
  if (CError* e = s->writeItem(m_storeName, payload, this, kBankListTag))
    return runError("error-bank-save", CString("The user banks cannot be stored: ") + messageOf(e));
  m_loadedBytes = payload;
  m_storeDamaged = 0;
  return nullptr;
}

CError* CPresetManager::storeDefaultPreset(const CByteBuffer& preset) {
  CAppData* s = store();
  const CString what = CString("The preset ") + quoted(payloadName(preset, true)) +
                      " cannot be stored as the default preset: ";
  if (!s) return runError("error-bank-save", what + "no settings store is open.");
  if (CError* e = s->writeItem(CString(kDefaultPresetItem), preset, this, kPresetTag))
    return runError("error-bank-save", what + messageOf(e));
  return nullptr;
}

CError* CPresetManager::onSharedBanksUpdate() {
  logAndFree(loadBanks(false));
  return nullptr;
}

// --- Files ------------------------------------------------------------------------------

CError* CPresetManager::writeBankFile(const CString& path, const CByteBuffer& bank) {
  if (CError* e = writeTaggedFile(path, bank, kBankTag))
    return runError("error-bank-save",
                    CString("The bank ") + quoted(payloadName(bank, false)) + " cannot be saved: " + messageOf(e));
  return nullptr;
}

CError* CPresetManager::writePresetFile(const CString& path, const CByteBuffer& preset) {
  if (CError* e = writeTaggedFile(path, preset, kPresetTag))
    return runError("error-preset-save",
                    CString("The preset ") + quoted(payloadName(preset, true)) + " cannot be saved: " + messageOf(e));
  return nullptr;
}

CString CPresetManager::proposeFileName(const CString& prefix, const CString& text,
                                        const CString& extension) {
  const CString whole = prefix + text;
  int32_t budget = kMaxFileNameBytes - (extension.isEmpty() ? 0 : int32_t(extension.toUTF8().size()));
  int32_t start = 0;
  while (start < whole.length() && whole.at(start) == '.') ++start;
  int32_t end = start;
  while (end < whole.length()) {
    budget -= utf8Length(whole.at(end));
    if (budget < 0) break;
    ++end;
  }
  CString out = whole.substring(start, end - start);
  for (int32_t i = 0; i < out.length(); ++i)
    if (isControl(out.at(i))) out.replace(i, 1, " ");
  return out;
}

bool CPresetManager::isSafeFileChoice(const CString& fileName, const CString& path) {
  if (fileName.isEmpty() || fileName == CString(".") || fileName == CString("..")) return false;
  for (int32_t i = 0; i < fileName.length(); ++i) {
    const uint32_t c = fileName.at(i);
    if (c == '/' || isControl(c)) return false;
  }
  if (path.isEmpty() || path.at(0) != '/') return false;
  for (int32_t i = 0; i < path.length(); ++i)
    if (isControl(path.at(i))) return false;
  return true;
}

bool CPresetManager::acceptPrefix(CString& name) const {
  const int32_t colon = name.find(CString(":"), 0);
  const CString prefix = colon < 0 ? CString() : name.substring(0, colon);
  if (prefix == m_presetId) return true;
  const CString& compat = const_cast<CPresetManager*>(this)->getAttrString("preset-id-compat");
  if (compat.isEmpty() || prefix != compat) return false;
  name = m_presetId + name.substring(colon, -1);
  return true;
}

CError* CPresetManager::openDialog(bool save, bool bank) {
  CFileDialog* dialog = CFileDialog::global();
  if (!dialog) return nullptr;
  CFileDialogRequest request;
  request.mode = save ? CFileDialogRequest::kSave : CFileDialogRequest::kOpen;
  const CString extension(bank ? "cbf" : "cpf");
  request.extensions.findOrInsert(extension)->value =
      CString(bank ? "Compressed bank files" : "Compressed preset files");
  request.resultEvent = CString(bank ? (save ? "on-bank-save" : "on-bank-load")
                                     : (save ? "on-preset-save" : "on-preset-load"));
  request.directoryKey = CString(bank ? "defpath-bank" : "defpath-preset");
  if (save) {
    CString text;
    if (bank) {
      if (m_bankList && m_bankList->getWrapper())
        text = rowText(m_bankList, selectedBankRow());
      else if (m_userBanks.count() > 0)
        text = m_userBanks[0]->name;
    } else {
      text = rowText(m_presetList, selectedPresetRow());
    }
    request.fileName = proposeFileName(getAttrString("filename-prefix"), text, extension);
  }
  if (CError* e = dialog->open(this, request)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onBankLoad() {
  return openDialog(false, true);
}
CError* CPresetManager::onBankSave() {
  return openDialog(true, true);
}
CError* CPresetManager::onPresetLoad() {
  return openDialog(false, false);
}
CError* CPresetManager::onPresetSave() {
  return openDialog(true, false);
}

enum class EChoice { kCancelled, kChosen, kRefused };

// The dialog's answer: an empty name is a cancelled dialog; a name that could leave the
// chosen folder is refused.
static EChoice chosenFile(CAttrMap& data, CString& full) {
  const CString fileName = stringOf(data, "filename");
  if (fileName.isEmpty()) return EChoice::kCancelled;
  const CString folder = stringOf(data, "path");
  if (!CPresetManager::isSafeFileChoice(fileName, folder)) return EChoice::kRefused;
  full = joinPath(folder, fileName);
  return EChoice::kChosen;
}

CError* CPresetManager::onPerformBankLoad(CAttrMap& data) {
  int32_t i = selectedBankRow() - 2;
  if (i < 0) i = -1;
  if (i >= m_userBanks.count()) i = m_userBanks.count() - 1;
  CString full;
  if (const EChoice choice = chosenFile(data, full); choice != EChoice::kChosen)
    return choice == EChoice::kRefused
               ? runError("error-bank-load", CString("No bank file can be loaded: ") + refusedChoice(data))
               : nullptr;
  const CString file = CString("The bank file ") + quoted(full);
  CAudioPresetBank loaded;
  if (CError* e = loaded.loadFile(full, true)) {
    CError::free(e);
    return runError("error-bank-load", file + " cannot be loaded: " + unloadableFile(full, true));
  }
  for (int32_t p = 0; p < loaded.count(); ++p)
    if (!acceptPrefix(loaded.at(p)->name))
      return runError("error-bank-load", file + " cannot be loaded: " + foreignPreset(loaded.at(p)->name));
  if (reloadIfChangedElsewhere()) return nullptr;
  // Refused before it is added when the user banks with it could not be stored. The banks
  // are only looked at: the window's own and the loaded one, which none of them owns.
  CArray<const CAudioPresetBank*> banks;
  for (const CAudioPresetBank* b : m_userBanks) banks.add(b);
  insertAt(banks, i + 1, static_cast<const CAudioPresetBank*>(&loaded));
  const std::span<const CAudioPresetBank* const> view(banks.data(), size_t(banks.count()));
  CAudioPresetBankList::CPlace place;
  if (CError* bounds = CAudioPresetBankList::checkBounds(view, &place)) {
    // Another bank past its own bound is named; the loaded one is the subject already.
    CString why = messageOf(bounds);
    if (place.bank >= 0 && place.bank != i + 1)
      why = boundsSubject(view, place, CString()) + " cannot be stored: " + why;
    return runError("error-bank-load", CString("The bank ") + quoted(loaded.name) +
                                           " cannot be added to the user banks: " + why);
  }
  auto* bank = poolNew<CAudioPresetBank>();
  bank->copyFrom(loaded);
  insertOwned(m_userBanks, i + 1, bank);
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  selectRow(m_bankList, i + 3, true);
  return nullptr;
}

CError* CPresetManager::onPerformBankSave(CAttrMap& data) {
  CString full;
  if (const EChoice choice = chosenFile(data, full); choice != EChoice::kChosen)
    return choice == EChoice::kRefused
               ? runError("error-bank-save", CString("The bank ") + quoted(rowText(m_bankList, selectedBankRow())) +
                                                 " cannot be saved: " + refusedChoice(data))
               : nullptr;
  const int32_t b = currentBankIndex();
  if (b == -2 || b == -1) {
    if (m_listenId == kNoListen) return nullptr;
    CAudioInterfaceClient* c = client();
    if (!c) return nullptr;
    CPresetRequest* request = nullptr;
    const uint32_t id = newRequest(request);
    request->bankToFile = 1;
    request->path = full;
    c->requestBank(m_listenId, id, b == -1);
    return nullptr;
  }
  if (b < 0 || b >= m_userBanks.count()) return nullptr;
  CByteBuffer bytes;
  if (CError* e = serialise(*m_userBanks[b], bytes)) {
    logAndFree(e);
    return nullptr;
  }
  if (CError* e = writeBankFile(full, bytes)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CPresetManager::onPerformPresetLoad(CAttrMap& data) {
  CString full;
  if (const EChoice choice = chosenFile(data, full); choice != EChoice::kChosen)
    return choice == EChoice::kRefused
               ? runError("error-preset-load", CString("No preset file can be loaded: ") + refusedChoice(data))
               : nullptr;
  const CString file = CString("The preset file ") + quoted(full);
  CAudioPreset loaded;
  if (CError* e = loaded.loadFile(full, true)) {
    CError::free(e);
    return runError("error-preset-load", file + " cannot be loaded: " + unloadableFile(full, false));
  }
  if (!acceptPrefix(loaded.name))
    return runError("error-preset-load", file + " cannot be loaded: " + foreignPreset(loaded.name));
  const int32_t b = currentBankIndex();
  const int32_t s = presetRowOrNone();
  if (b == -2) {
    if (m_listenId == kNoListen) return nullptr;
    CAudioInterfaceClient* c = client();
    if (!c) return nullptr;
    if (!c->activatePreset(m_listenId, loaded, CParamInterfaceClient::kAllPresetGroups))
      return runError("error-preset-type", CString("The preset ") + quoted(CDynListPresets::displayTitle(loaded.name)) +
                                               " of " + quoted(full) + " was refused by the effect.");
    return nullptr;
  }
  if (b < 0 || b >= m_userBanks.count() || s >= m_userBanks[b]->count()) return nullptr;
  if (reloadIfChangedElsewhere()) return nullptr;
  if (b >= m_userBanks.count() || s >= m_userBanks[b]->count()) return nullptr;
  auto* preset = poolNew<CAudioPreset>();
  *preset = loaded;
  insertOwned(m_userBanks[b]->presets, s + 1, preset);
  // Taken out again when the user banks with it could not be stored.
  CAudioPresetBankList::CPlace place;
  if (CError* e = CAudioPresetBankList::checkBounds(m_userBanks, &place)) {
    // Another bank or preset past its own bound is named; the loaded one is the subject.
    CString why = messageOf(e);
    if (place.bank >= 0 && (place.bank != b || (place.preset >= 0 && place.preset != s + 1)))
      why = boundsSubject(m_userBanks, place, CString()) + " cannot be stored: " + why;
    removeOwned(m_userBanks[b]->presets, s + 1);
    return runError("error-preset-load", CString("The preset ") +
                                             quoted(CDynListPresets::displayTitle(loaded.name)) +
                                             " cannot be added to the bank " + quoted(m_userBanks[b]->name) +
                                             ": " + why);
  }
  if (CError* e = saveBanks()) return ZUN_LOCATION(kPath, e, getFullName());
  selectRow(m_presetList, s + 1, true);
  return nullptr;
}

CError* CPresetManager::onPerformPresetSave(CAttrMap& data) {
  CString full;
  if (const EChoice choice = chosenFile(data, full); choice != EChoice::kChosen)
    return choice == EChoice::kRefused
               ? runError("error-preset-save", CString("The preset ") +
                                                   quoted(rowText(m_presetList, selectedPresetRow())) +
                                                   " cannot be saved: " + refusedChoice(data))
               : nullptr;
  const int32_t s = presetRowOrNone();
  if (s < 0) return nullptr;
  const int32_t b = currentBankIndex();
  if (b < 0) {
    requestRegistryPreset(b, s, &CPresetRequest::presetToFile, full);
    return nullptr;
  }
  CByteBuffer bytes;
  if (!userPresetBytes(b, s, bytes)) return nullptr;
  if (CError* e = writePresetFile(full, bytes)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// A user bank's preset as file bytes; false when there is no such preset or it could not be
// written out (logged), so the command does nothing.
bool CPresetManager::userPresetBytes(int32_t bank, int32_t row, CByteBuffer& bytes) {
  if (bank < 0 || bank >= m_userBanks.count() || !m_userBanks[bank]->at(row)) return false;
  if (CError* e = serialise(*m_userBanks[bank]->at(row), bytes)) {
    logAndFree(e);
    return false;
  }
  return true;
}

}  // namespace zun
