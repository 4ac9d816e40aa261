// The preset manager from untrusted bytes: a stored bank list ("alst") as another writer
// may leave it (a good block with any payload, or any file bytes), a stored selection,
// then commands, answers of the audio side, chosen bank and preset files (any bytes,
// any names) and saves. Nothing may crash, the selections stay inside their lists, a
// loaded file adds at most one bank, and a damaged item is never written over or moved:
// its file keeps its bytes, and no copy of it appears beside it.
// Input: byte 0 the mode (bit 0: raw file bytes instead of a good block), byte 1 the
// selection text's length n, n bytes of it, two bytes (little-endian) the item's length
// m, m bytes of it; the rest drives the steps.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CAudioPreset.h"
#include "CFileStream.h"
#include "CMemoryReader.h"
#include "CPresetManager.h"
#include "CRunLoop.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CWriteSeqBuffer.h"
#include "EditorFuzzTree.h"
#include "FuzzBytes.h"
#include "FuzzLibraryFolder.h"

using namespace zun;
using fuzzeditor::child;

namespace {

constexpr const char* kItem = "fuzz-manager-banks";

struct Setup {
  fuzzeditor::Tree* tree = nullptr;
  std::string files;
  Setup() {
    files = fuzzLibraryFolder() + "/files/";
    std::filesystem::create_directories(files);
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    SetMainEventLoop(CRunLoop::current());
    tree = new fuzzeditor::Tree();
  }
};

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const uint8_t* data, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(n));
}

CByteBuffer buffer(const uint8_t* data, size_t n) {
  CByteBuffer b;
  b.resize(uint32_t(n));
  for (size_t i = 0; i < n; ++i) b.data()[i] = data[i];
  return b;
}

CString text(CFuzzBytes& in) {
  static const char* const kPieces[] = {"a", ":", "reg:", "other:", "/", "..", ".", "\n", "B", " ", "x?y"};
  CString t;
  const int n = in.byte() % 4;
  for (int i = 0; i < n; ++i) t.append(CString(kPieces[in.byte() % (sizeof kPieces / sizeof *kPieces)]));
  return t;
}

CPresetManager* openWindow(CObject* ui) {
  CObject* pm = child(ui, "ui:preset-manager", "pm",
                      {{"is-root-view", "true"},
                       {"width", "300"},
                       {"height", "200"},
                       {"interface-client", "ui.interface-client"},
                       {"param-registry", "plugin.param-registry"},
                       {"store-name", kItem},
                       {"is-check-routing-compatibility", "true"},
                       {"bank-list-path", "c.banks.list"},
                       {"preset-list-path", "c.presets.list"},
                       {"bank-buttons-path", "c.banks"},
                       {"preset-buttons-path", "c.presets"},
                       {"defbankname", "Bank"},
                       {"defpresetname", "Preset"},
                       {"preset-id-compat", "other"}},
                      false);
  child(pm, "ui:value-list-manual", "bank-values", {});
  child(pm, "ui:value-list-manual", "preset-values", {});
  CObject* c = child(pm, "ui:view", "c", {{"width", "300"}, {"height", "200"}}, false);
  for (const char* side : {"banks", "presets"}) {
    CObject* box = child(c, "ui:view", side, {{"width", "140"}, {"height", "200"}}, false);
    const std::string source = std::string("ui.pm.") + (side[0] == 'b' ? "bank-values" : "preset-values");
    child(box, "ui:textview", "list",
          {{"text-source", source}, {"text-source-single-value", "-1"}, {"dynamic-list-parent-id", "-1"},
           {"selected-paragraph", "-1"}, {"is-paragraph-selectable", "true"}, {"width", "120"},
           {"height", "100"}});
    for (const char* b : {"add", "delete", "replace", "load", "save", "activate", "set-default"})
      child(box, "ui:view", b, {{"width", "10"}, {"height", "10"}});
    CError::free(box->initChilds());
  }
  CError::free(c->initChilds());
  // The window's own errors (a damaged item) are part of the run, not of the set-up.
  CError::free(pm->initChilds());
  return dynamic_cast<CPresetManager*>(pm);
}

// After a rebuild every selection lies inside its list.
void checkSelection(CTextView* list) {
  if (!list) return;
  const int32_t s = list->getWrapper()->selectedParagraph;
  if (s < -1 || s >= list->getWrapper()->paragraphCount()) std::abort();
}

bool isDamaged(const std::string& path) {
  CByteBuffer payload;
  CFileReader file;
  if (CError* e = file.open(CString(path.c_str()), false)) {
    CError::free(e);
    return false;
  }
  CError* e = file.readCompressedData(payload, kBankListTag);
  CError::free(file.close());
  if (e) {
    CError::free(e);
    return true;
  }
  CAudioPresetBankList list;
  CMemoryReader reader(payload.data(), int32_t(payload.size()));
  if (CError* le = list.load(reader)) {
    CError::free(le);
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 4 || size > 1 << 16) return 0;
  CFuzzBytes in{data, size};
  const uint8_t mode = in.byte();
  const size_t selectionLength = in.byte();
  std::string selection;
  for (size_t i = 0; i < selectionLength && in.size; ++i) selection.push_back(char(in.byte()));
  size_t itemLength = in.byte();
  itemLength |= size_t(in.byte()) << 8;
  if (itemLength > in.size) itemLength = in.size;
  const uint8_t* item = in.data;
  in.data += itemLength;
  in.size -= itemLength;

  CAppData* store = CAppData::local();
  const std::string path = std::string(store->storeFolder().narrowData()) + kItem;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(store->storeFolder().narrowData(), ignored))
    if (entry.path().filename().string().rfind(std::string(kItem) + "-damaged", 0) == 0)
      std::filesystem::remove(entry.path(), ignored);
  CString selectionText;
  selectionText.setUTF8(reinterpret_cast<const uint8_t*>(selection.data()), int32_t(selection.size()));
  CAppData::writeString(store, CString("preset-manager-selection"), selectionText, nullptr);
  if (mode & 1)
    writeFile(path, item, itemLength);
  else
    store->write(CString(kItem), buffer(item, itemLength), nullptr, kBankListTag);
  const std::vector<uint8_t> original = fileBytes(path);
  const bool damaged = isDamaged(path);

  CPresetManager* m = openWindow(setup.tree->ui);
  if (!m) std::abort();
  // The registry's first two updates.
  for (uint32_t kind = 0; kind < 2; ++kind) {
    CStringList names;
    names.add(CString("reg:P0"));
    names.add(CString("reg:P1"));
    m->onUpdateRegistry(kind != 0, CString("reg"), names, kind ? 0xFFFFFFFFu : 1);
  }
  CTextView* banks = m->bankList();
  CTextView* presets = m->presetList();
  uint32_t lastTag = 0;
  for (int step = 0; step < 40 && in.size; ++step) {
    const uint8_t op = in.byte();
    CAttrMap d;
    switch (op % 14) {
      case 0:
      case 1: {
        CTextView* list = op % 14 == 0 ? banks : presets;
        list->getWrapper()->setSelectedParagraph(in.small());
        CError::free(list->sendEvent(CString("selected-paragraph-changed"), false));
        break;
      }
      case 2:
        d.findOrInsert(CString("is-insert"))->value.setFromString(CString(in.byte() & 1 ? "true" : "false"));
        CError::free(m->runEvent(CString(in.byte() & 1 ? "bank-add" : "preset-add"), d));
        lastTag = uint32_t(m->pendingRequests().count() ? m->pendingRequests().first()->key : lastTag);
        break;
      case 3: {
        static const char* const kPlain[] = {"bank-delete", "bank-sort", "preset-delete", "preset-replace",
                                             "preset-activate", "preset-set-default", "bank-can-rename",
                                             "preset-can-rename", "shared-banks-update", "preset-update"};
        CError::free(m->runEvent(CString(kPlain[in.byte() % (sizeof kPlain / sizeof *kPlain)])));
        break;
      }
      case 4: {
        CTextView* list = in.byte() & 1 ? banks : presets;
        const int32_t row = in.small();
        if (row >= 0 && row < list->getWrapper()->paragraphCount())
          list->getWrapper()->setParagraphText(row, text(in));
        d.findOrInsert(CString("paragraph-index"))->value.setInt(row);
        CError::free(m->runEvent(CString(list == banks ? "bank-rename" : "preset-rename"), d));
        break;
      }
      case 5: {
        // An answer to the last request or to any id.
        CAudioPreset p;
        p.name = text(in);
        CError::free(m->onRegistryPreset(in.byte() & 1 ? lastTag : uint32_t(in.byte()), p));
        break;
      }
      case 6:
      case 7: {
        // A chosen file: any bytes, as a block of the right tag or raw.
        const bool bank = op % 14 == 6;
        const bool raw = in.byte() & 1;
        const size_t n = std::min<size_t>(in.byte(), in.size);
        const std::string name = std::string("in.") + (bank ? "cbf" : "cpf");
        if (raw) {
          writeFile(setup.files + name, in.data, n);
        } else {
          CError::free(CFileWriter::writeCompressedFile(CString((setup.files + name).c_str()), buffer(in.data, n),
                                                        bank ? kBankTag : kPresetTag));
        }
        in.data += n;
        in.size -= n;
        const int32_t before = m->userBanks().count();
        d.findOrInsert(CString("filename"))->value.setFromString(in.byte() & 3 ? CString(name.c_str()) : text(in));
        d.findOrInsert(CString("path"))->value.setFromString(CString(setup.files.c_str()));
        CError::free(m->runEvent(CString(bank ? "perform-bank-load" : "perform-preset-load"), d));
        if (m->userBanks().count() > before + 1) std::abort();
        break;
      }
      case 8:
      case 9:
        d.findOrInsert(CString("filename"))->value.setFromString(text(in));
        d.findOrInsert(CString("path"))->value.setFromString(CString(setup.files.c_str()));
        CError::free(m->runEvent(CString(op % 14 == 8 ? "perform-bank-save" : "perform-preset-save"), d));
        break;
      case 10:
        CError::free(m->saveBanks());
        break;
      case 11:
        CError::free(m->loadBanks(in.byte() & 1));
        break;
      case 12:
        CRunLoop::current()->runPending();
        break;
      case 13: {
        CAudioPresetBank b;
        b.name = text(in);
        CError::free(m->onRegistryBank(in.byte() & 1 ? lastTag : uint32_t(in.byte()), b));
        break;
      }
    }
  }
  CRunLoop::current()->runPending();
  if (!m->runEvent(CString("preset-update"))) {
    checkSelection(banks);
    checkSelection(presets);
    if (banks->getWrapper()->paragraphCount() != m->userBanks().count() + 2) std::abort();
  }
  m->deinit();
  m->destroy();
  CRunLoop::current()->runPending();

  if (damaged) {
    if (fileBytes(path) != original) std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(store->storeFolder().narrowData(), ignored))
      if (entry.path().filename().string().rfind(std::string(kItem) + "-damaged", 0) == 0) std::abort();
  }
  return 0;
}
