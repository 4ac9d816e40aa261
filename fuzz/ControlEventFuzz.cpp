// Control events from untrusted bytes: mouse events, wheel deltas and extra buttons on a
// list button and on selector buttons, new list and selector titles (separators, "[N/A]",
// "---", "?", empty), stored texts for the frame-rate and shared-attribute selectors,
// released indices, "active-button" values and drags of a drag frame. Nothing may crash,
// every selector's active index stays within -1 .. buttons - 1, and every "popup-result"
// the list button reports names a usable item of its list at that moment.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CAppData.h"
#include "CButton.h"
#include "CDynList.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "FuzzBytes.h"
#include "CRunLoop.h"
#include "CSelector.h"
#include "CSharedAttribute.h"
#include "CValueList.h"
#include "CWinDrag.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "EditorFuzzTree.h"
#include "FuzzLibraryFolder.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunFuzzControlsResources[];

namespace {

using namespace zun;
using fuzzeditor::child;

CButton* g_listButton = nullptr;

// "fuzz:result-sink": checks each "popup-result" against the list button's list.
class CResultSink : public CView {
public:
  static CObject* create() { return poolNew<CResultSink>(); }
  static void registerHandlers(CClassInfo* info) {
    CView::registerHandlers(info);
    info->addDataHandler("popup-result", [](CObject*, CAttrMap* data) -> CError* {
      CAttrMap::CNode* n = data->find(CString("index"));
      if (!n || !g_listButton) std::abort();
      const int32_t index = n->value.getInt();
      auto* list = dynamic_cast<CDynListObject*>(g_listButton->findObject(CString(".dynlist-value-list")));
      if (!list) std::abort();
      CStringList items;
      list->getItems(0, items);
      if (index < 0 || index >= items.count()) std::abort();
      if (!CValueList::isTitleAvailable(list->getItemTitle(0, index))) std::abort();
      return nullptr;
    });
  }
};

const CCreatorEntry kTypes[] = {{"fuzz:result-sink", &CResultSink::create, &CResultSink::registerHandlers},
                                {"", nullptr, nullptr}};

void setUp() {
  static const bool done = [] {
    (void)fuzzLibraryFolder();
    CError::free(registerSystemTypes());
    CError::free(CTypeRegistry::registerCreators(kTypes));
    CEmbeddedResources::index(g_zunFuzzControlsResources);
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    SetMainEventLoop(CRunLoop::current());
    return true;
  }();
  (void)done;
}

using Reader = CFuzzBytes;

const char* const kPieces[] = {"A", "B|2", "|", "---", "?", "", "[N/A]x", "[IMG=is.button#HR:Action]",
                               "60", "72", "x|", "|y", "0x10", "-1"};

CString title(Reader& in) {
  CString t;
  const int n = 1 + in.byte() % 2;
  for (int i = 0; i < n; ++i) t.append(CString(kPieces[in.byte() % (sizeof kPieces / sizeof *kPieces)]));
  return t;
}

void checkSelector(CSelector* s) {
  if (s->activeIndex() < -1 || s->activeIndex() >= s->buttonCount()) std::abort();
}

void mouse(CObject* target, Reader& in) {
  CAttrMap data;
  data.findOrInsert(CString("x"))->value.setInt(in.small());
  static const char* const kEvents[] = {"mouse-press", "mouse-release", "mouse-cancel", "mouse-enter-top",
                                        "mouse-exit-top", "mouse-wheel", "mouse-xbutton-release",
                                        "mouse-press-r", "mouse-release-r", "popup-toggle-check-release",
                                        "mouse-enter", "mouse-exit"};
  const char* event = kEvents[in.byte() % (sizeof kEvents / sizeof *kEvents)];
  data.findOrInsert(CString("delta"))->value.setInt(in.small());
  data.findOrInsert(CString("xbutton"))->value.setInt(in.byte() % 4);
  const bool plain = std::string(event).find("enter") != std::string::npos ||
                     std::string(event).find("exit") != std::string::npos ||
                     std::string(event) == "mouse-cancel" || std::string(event) == "popup-toggle-check-release";
  CError::free(plain ? target->runEvent(CString(event)) : target->runEvent(CString(event), data));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  CObject* shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  CObject::setSharedObject(shared);
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  if (CError* e = root->loadXMLData(CString("ControlEvents.xml"), true)) {
    CError::print(e);
    CError::free(e);
    std::abort();
  }
  CObject* ui = root->findObject(CString("ui"));
  auto* items = dynamic_cast<CValueList*>(root->findObject(CString("ui.items")));
  auto* titles = dynamic_cast<CValueList*>(root->findObject(CString("ui.titles")));
  auto* fps = dynamic_cast<CSharedAttribute*>(root->findObject(CString("ui.fuzz-fps")));
  auto* level = dynamic_cast<CSharedAttribute*>(root->findObject(CString("ui.fuzz-level")));
  auto* sharedData = dynamic_cast<CWindowSharedData*>(root->findObject(CString("ui.window-shared-data")));
  if (!ui || !items || !titles || !fps || !level || !sharedData) std::abort();
  CObject* main = child(ui, "ui:window-drag", "main",
                        {{"is-root-view", "true"}, {"width", "300"}, {"height", "200"},
                         {"is-window-draggable", "true"}, {"window", "ui.fake-window"}});
  child(main, "fuzz:result-sink", "sink", {{"placement", "top"}, {"width", "10"}, {"height", "10"}});
  g_listButton = dynamic_cast<CButton*>(
      child(main, "ui:button-base", "list",
            {{"placement", "top"}, {"width", "60"}, {"height", "20"}, {"item-list", "ui.items"},
             {"dynlist-value-list-tag", "ui:dynlist-value-list"}, {"popup-result-target", "^sink"},
             {"is-x-button-allowed", "true"}}));
  auto selector = [&](const char* type, const char* name, const char* sharedPath, const char* value,
                      const char* incr) {
    return dynamic_cast<CSelector*>(child(
        main, type, name,
        {{"button-tag", "ui:button"}, {"run-event-params-tag", "ui:run-event-params"}, {"param-data-tag", "ui:param"},
         {"view-command-tag", "ui:view-command"}, {"button-title-list", "ui.titles"}, {"separator-char", "|"},
         {"shared-attribute", sharedPath}, {"value", value}, {"value-incr", incr}}));
  };
  CSelector* rate = selector("ui:selector-fps", "rate", "ui.fuzz-fps", "{*/ui.fuzz-fps rate}", "0");
  CSelector* over = selector("ui:selector-shared-attr", "over", "ui.fuzz-level", "{*/ui.fuzz-level level}", "-1");
  auto* drag = dynamic_cast<CWinDrag*>(main);
  if (!g_listButton || !rate || !over || !drag) std::abort();

  Reader in{data, size};
  for (int step = 0; step < 48 && in.size; ++step) {
    const uint8_t op = in.byte();
    switch (op % 9) {
      case 0: mouse(g_listButton, in); break;
      case 1: {
        CSelector* s = in.byte() & 1 ? rate : over;
        if (s->buttonCount() > 0) mouse(s->button(in.byte() % s->buttonCount()), in);
        break;
      }
      case 2:
      case 3: {
        CStringList list;
        const int n = in.byte() % 7;
        for (int i = 0; i < n; ++i) list.add(title(in));
        CError::free((op % 9 == 2 ? items : titles)->setValues(list));
        break;
      }
      case 4: {
        CSharedAttribute* a = in.byte() & 1 ? fps : level;
        CAppData::writeString(a->store(), a->dataName(), title(in), nullptr);
        CError::free(a->loadValue());
        break;
      }
      case 5: {
        CSelector* s = in.byte() & 1 ? rate : over;
        CAttrMap d;
        if (in.byte() & 1) d.findOrInsert(CString("index"))->value.setFromString(title(in));
        else d.findOrInsert(CString("index"))->value.setInt(in.small());
        CError::free(in.byte() & 1 ? s->runEvent(CString("button-released"), d)
                                   : s->setAttrInt(CString("active-button"), in.small(), true));
        break;
      }
      case 6: {
        CError::free(g_listButton->setAttrInt(CString("selected-item"), in.small(), true));
        if (in.byte() & 1) CError::free(g_listButton->setAttr(CString("title"), title(in), true));
        break;
      }
      case 7: {
        sharedData->hid.pointerX = in.small() * 7.0;
        sharedData->hid.pointerY = in.small() * 7.0;
        CAttrMap d;
        static const char* const kDrag[] = {"mouse-press", "mouse-move", "mouse-release"};
        CError::free(drag->runEvent(CString(kDrag[in.byte() % 3]), d));
        break;
      }
      case 8: CRunLoop::current()->runPending(); break;
    }
    checkSelector(rate);
    checkSelector(over);
  }
  CRunLoop::current()->runPending();
  g_listButton = nullptr;
  root->destroy();
  CRunLoop::current()->runPending();
  shared->destroy();
  CObject::setSharedObject(nullptr);
  return 0;
}
