// The quick preset selector's stored lists from untrusted bytes: an "alst" item as another
// writer may leave it (a good block with any payload, or any file bytes) replaces a good
// list the selector shows. Its entries are then exactly the display titles of the new
// item's first bank when the whole item reads, and stay as they were when it does not;
// every entry's parameters name a position inside its list; choosing and stepping through
// the entries never activates a preset outside the first banks.
// Input: byte 0 the mode (bit 0: raw file bytes instead of a good block; bit 1: the user
// list instead of the shared one; bit 2: read from the store's cache), then the item's
// bytes; the last bytes past 4096 are ignored.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CAudioPreset.h"
#include "CDynListPresets.h"
#include "CMemoryReader.h"
#include "CQuickPresetSelector.h"
#include "CRunLoop.h"
#include "CWriteSeqBuffer.h"
#include "EditorFuzzTree.h"
#include "FuzzLibraryFolder.h"

using namespace zun;
using fuzzeditor::child;

namespace {

constexpr const char* kItems[2] = {"fuzz-quick-shared", "fuzz-quick-user"};

struct Setup {
  fuzzeditor::Tree* tree = nullptr;
  CObject* main = nullptr;
  CByteBuffer good[2];
  Setup() {
    fuzzLibraryFolder();
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    SetMainEventLoop(CRunLoop::current());
    tree = new fuzzeditor::Tree();
    main = child(tree->ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "100"}, {"height", "40"}});
    for (int which = 0; which < 2; ++which) {
      CAudioPresetBankList list;
      auto* bank = poolNew<CAudioPresetBank>();
      bank->name = CString("Good");
      for (const char* name : {"reg:One", "reg:Two", "Three"}) bank->addPreset()->name = CString(name);
      list.banks.add(bank);
      CWriteSeqBuffer out;
      CError::free(list.save(out));
      out.copyTo(good[which]);
    }
  }
};

std::vector<CString> titlesOf(const CStringList& list) {
  std::vector<CString> out;
  for (int32_t i = 0; i < list.count(); ++i) out.push_back(list.at(i));
  return out;
}

bool sameTitles(const std::vector<CString>& a, const CStringList& b) {
  if (int32_t(a.size()) != b.count()) return false;
  for (int32_t i = 0; i < b.count(); ++i)
    if (a[size_t(i)] != b.at(i)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  if (size > 4097) size = 4097;
  const uint8_t mode = data[0];
  const uint8_t* item = data + 1;
  const size_t n = size - 1;
  const int which = (mode >> 1) & 1;
  const bool cached = mode & 4;
  CAppData* store = CAppData::local();
  for (int w = 0; w < 2; ++w) store->write(CString(kItems[w]), setup.good[w], nullptr, kBankListTag);

  CObject* made = child(setup.main, "ui:quick-preset-selector", "quick",
                        {{"interface-client", "ui.interface-client"},
                         {"param-registry", "plugin.param-registry-uicolor"},
                         {"store-name", kItems[0]},
                         {"store-name-user", kItems[1]},
                         {"forced-title-filter", "Off*"}},
                        false);
  child(made, "ui:ui-param", "ui-param-title", {{"is-simple-attr", "true"}, {"shared-attribute-value", "Two"}});
  CError::free(made->initChilds());
  auto* q = dynamic_cast<CQuickPresetSelector*>(made);
  if (!q) std::abort();
  const auto kind = which ? CQuickPresetSelector::kUser : CQuickPresetSelector::kShared;
  const CStringList& shown = which ? q->userPresetTitles() : q->presetTitles();
  const std::vector<CString> before = titlesOf(shown);
  if (before.size() != 3) std::abort();

  CByteBuffer bytes;
  bytes.resize(uint32_t(n));
  for (size_t i = 0; i < n; ++i) bytes.data()[i] = item[i];
  if (mode & 1) {
    std::ofstream out(std::string(store->storeFolder().narrowData()) + kItems[which], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(item), std::streamsize(n));
  } else {
    store->write(CString(kItems[which]), bytes, nullptr, kBankListTag);
  }
  // What the store hands out, read the same way, decides what the entries must be.
  CByteBuffer stored;
  store->read(CString(kItems[which]), stored, kBankListTag, !cached);
  CError::free(q->loadBankList(CString(kItems[which]), kind, !cached));
  if (stored.size() == 0) {
    if (!sameTitles(before, shown)) std::abort();
  } else {
    CAudioPresetBankList expected;
    CMemoryReader reader(stored.data(), int32_t(stored.size()));
    if (CError* e = expected.load(reader)) {
      CError::free(e);
      if (!sameTitles(before, shown)) std::abort();
    } else {
      std::vector<CString> titles;
      if (expected.banks.count() > 0)
        for (int32_t i = 0; i < expected.banks[0]->count(); ++i)
          titles.push_back(CDynListPresets::displayTitle(expected.banks[0]->at(i)->name));
      if (!sameTitles(titles, shown)) std::abort();
    }
  }

  // Every entry maps into its list; choices and steps stay inside the first banks.
  CStringList items;
  q->getItems(0, items);
  const int32_t shared = q->presetTitles().count();
  const int32_t user = q->userPresetTitles().count();
  if (items.count() != shared + (user ? user + 1 : 0)) std::abort();
  for (int32_t i = 0; i < items.count(); ++i) {
    CStringMap params;
    CError::free(q->getItemParams(0, i, params));
    const CString list = params.find(CString("selected-list"))->value;
    const int32_t index = params.find(CString("selected-index"))->value.toInt(-2);
    const int32_t limit = list == CString("preset-list") ? shared : user;
    if (index < -1 || index >= limit) std::abort();
    CAttrMap choice;
    choice.findOrInsert(CString("selected-list"))->value.setLiteralString(list);
    choice.findOrInsert(CString("selected-index"))->value.setInt(index);
    CError::free(q->runEvent(CString("popup-result"), choice));
  }
  for (int32_t step : {1, -1, 3, -7}) {
    CError::free(q->selectNextItem(step, true));
    if (q->stepPosition() >= shared + user && shared + user > 0) std::abort();
  }
  q->deinit();
  q->destroy();
  return 0;
}
