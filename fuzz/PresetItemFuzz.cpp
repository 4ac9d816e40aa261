// Stored bank lists ("alst") and presets ("aprs") as another writer may leave them reach
// the preset lists (bank and flat mode, with the routing check) and the plug-in control.
// Input: first byte chooses the item (bit 0: the default preset, else bit 1 the flat
// list's user item, else the bank list), the rest is the item's payload. Whatever the
// bytes, the providers keep working and keep what they showed.

#include <cstddef>
#include <cstdint>

#include "CAppData.h"
#include "CAudioPreset.h"
#include "CDynListPresets.h"
#include "CPluginControl.h"
#include "EditorFuzzTree.h"
#include "FuzzLibraryFolder.h"

using namespace zun;
using fuzzeditor::child;

namespace {

struct Lists {
  fuzzeditor::Tree* tree = nullptr;
  CDynListPresets* banks = nullptr;
  CDynListPresets* flat = nullptr;
  CPluginControl* control = nullptr;
  Lists() {
    fuzzLibraryFolder();
    CAppData::s_beforeReplace = [](const CString&, const CString&) { return false; };
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    tree = new fuzzeditor::Tree();
    banks = dynamic_cast<CDynListPresets*>(child(tree->ui, "ui:dynlist-presets", "banks",
                                                 {{"interface-client", "ui.interface-client"},
                                                  {"param-registry", "plugin.param-registry"},
                                                  {"store-name", "fuzz-banks"},
                                                  {"is-show-banks", "true"}}));
    flat = dynamic_cast<CDynListPresets*>(child(tree->ui, "ui:dynlist-presets", "flat",
                                                {{"interface-client", "ui.interface-client"},
                                                 {"store-name", "fuzz-banks"},
                                                 {"store-name-user", "fuzz-user"},
                                                 {"is-check-routing-compatibility", "true"}}));
    control = dynamic_cast<CPluginControl*>(child(
        tree->ui, "ui:plugin-control", "plugin-control",
        {{"interface-client", "ui.interface-client"}, {"param-registry", "plugin.param-registry"}}));
    if (!banks || !flat || !control) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Lists lists;
  if (size < 1 || size > 1 << 20) return 0;
  CByteBuffer bytes;
  bytes.resize(uint32_t(size - 1));
  for (size_t i = 1; i < size; ++i) bytes.data()[i - 1] = data[i];
  const uint8_t which = data[0];
  if (which & 1)
    CAppData::local()->write(CString("default-preset"), bytes, nullptr, kPresetTag);
  else
    CAppData::local()->write(CString(which & 2 ? "fuzz-user" : "fuzz-banks"), bytes, nullptr,
                             kBankListTag);
  // The stores' notices would run these on this thread; the item stays in the store's
  // cache (the file is not replaced: nothing here needs the disk).
  CError::free(lists.banks->runEvent(CString("shared-banks-update")));
  CError::free(lists.flat->runEvent(CString("shared-banks-update")));
  CError::free(lists.control->runEvent(CString("default-preset-update")));
  for (int32_t list = -1; list < 6; ++list) {
    CStringList items;
    lists.banks->getItems(list, items);
    lists.flat->getItems(list, items);
    (void)lists.banks->getItemFlag(list, 0);
    (void)lists.flat->getItemFlag(list, int32_t(which));
  }
  CAttrMap activate;
  activate.findOrInsert("list-id")->value.setInt(which % 7);
  activate.findOrInsert("index")->value.setInt(int32_t(which) - 100);
  CError::free(lists.banks->runEvent(CString("activate-preset"), activate));
  CError::free(lists.flat->runEvent(CString("activate-preset"), activate));
  return 0;
}
