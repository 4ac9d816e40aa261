// Stored and received texts of the scale selector and the last-check date: a stored
// "last-check-date" of any bytes shown through the date view, "scale" values read as the
// button's percentage, and "select-scale" texts. Nothing may crash, and whatever the
// selector stores as "ui-scale" reads back as a finite number above 0.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CAppData.h"
#include "CLastCheckDate.h"
#include "CRunLoop.h"
#include "CSelectorScale.h"
#include "CSharedAttribute.h"
#include "CValueList.h"
#include "EditorFuzzTree.h"
#include "FuzzBytes.h"
#include "FuzzLibraryFolder.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

CString textOf(CFuzzBytes& in) {
  const int n = in.byte() % 24;
  std::string bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(char(in.byte()));
  CString t;
  t.setUTF8(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
  return t;
}

class CQuiet : public CConsole {
public:
  void clear() override {}
  void writeLine(const char*) override {}
};

void checkStored() {
  const CString stored = CAppData::readString(CAppData::local(), CString("ui-scale"), CString("1.0000"));
  bool ok = false;
  const double v = stored.isWide() ? CString::parseDouble(stored.wideData(), &ok)
                                   : CString::parseDouble(stored.narrowData(), &ok);
  if (!ok || !std::isfinite(v) || v <= 0.0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    (void)fuzzLibraryFolder();
    CError::free(registerSystemTypes());
    // Objects made without a shared object stay read-only.
    CObject::setSharedObject(poolNew<CObject>(poolNew<CNotifyServer>()));
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    return true;
  }();
  (void)ready;
  static CQuiet quiet;
  CConsole::setCurrent(&quiet);
  SetMainEventLoop(CRunLoop::current());
  CFuzzBytes in{data, size};
  CAppData::writeString(CAppData::local(), CString("ui-scale"), CString("1.0000"), nullptr);
  CAppData::writeString(CAppData::local(), CString("last-check-date"), textOf(in), nullptr);

  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CError::free(root->setAttrInt(CString("VisualScale"), (in.byte() & 1) ? 0 : 2, false));
  CObject* ui = nullptr;
  CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
  fuzzeditor::child(ui, "ui:window-shared-data", "window-shared-data", {});
  fuzzeditor::addPalette(ui);
  for (const char* name : {"ui-scale", "ui-scale2"})
    fuzzeditor::child(ui, "core:shared-attribute", name,
         {{"storage-type", "local"}, {"attribute", "scale"}, {"def-value", "1.0"}, {"data-name", name}});
  CObject* main = fuzzeditor::child(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "200"}, {"height", "60"}});
  auto* date = dynamic_cast<CLastCheckDate*>(
      fuzzeditor::child(main, "ui:last-check-date", "date", {{"placement", "top"}, {"title", "(last checked on %date%)"}}));
  CObject* selector = nullptr;
  CError::free(main->addChild(&selector, CString("ui:selector-scale"), CString("scale"), false));
  for (auto [k, v] : {std::pair{"dropdown-button-path", ".button"}, {"shared-attribute", "ui.ui-scale"},
                      {"shared-attribute2", "ui.ui-scale2"}, {"scale", "1.0"}})
    CError::free(selector->setAttr(CString(k), CString(v), false));
  CError::free(selector->init());
  CError::free(selector->initAttrs());
  fuzzeditor::child(selector, "ui:button-base", "button", {{"placement", "top"}, {"width", "40"}, {"height", "20"}});
  auto* list = dynamic_cast<CValueList*>(fuzzeditor::child(selector, "ui:value-list-manual", "ui-scale-titles", {{"separator-char", ";"}}));
  CStringList entries;
  for (const char* e : {"80%;0.8", "100%;1.0", "125%;1.25", "150%;1.5"}) entries.add(CString(e));
  CError::free(list->setValues(entries));
  CError::free(selector->initChilds());
  if (!date) std::abort();

  while (in.size) {
    const uint8_t op = in.byte();
    switch (op % 3) {
      case 0:
        CError::free(selector->setAttrLiteral(CString("scale"), textOf(in), true));
        break;
      case 1: {
        CAttrMap d;
        d.findOrInsert(CString("text"))->value.setLiteralString(textOf(in));
        CError::free(selector->runEvent(CString("select-scale"), d));
        break;
      }
      case 2:
        CError::free(selector->setAttrLiteral(CString("scale-usesr"), textOf(in), true));
        break;
    }
    checkStored();
  }
  CRunLoop::current()->runPending();
  root->destroy();
  CRunLoop::current()->runPending();
  SetMainEventLoop(nullptr);
  return 0;
}
