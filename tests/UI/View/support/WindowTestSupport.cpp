#include "WindowTestSupport.h"

#include "CResourceReader.h"
#include "CGEvent.h"
#include "CKeyFocusHolder.h"
#include "CNotifyServer.h"
#include "CRunLoop.h"
#include "NSEvent.h"
#include "NSWindow.h"

extern const zun::CEmbeddedResource g_zunUIViewTestResources[];

namespace zun::test {

std::vector<CNote>& notes() {
  static std::vector<CNote> list;
  return list;
}

std::vector<std::string> noteNames() {
  std::vector<std::string> out;
  for (const CNote& n : notes()) out.push_back(n.view + ":" + n.event);
  return out;
}

CObject* CRecView::create() {
  return poolNew<CRecView>();
}

void CRecView::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  info->addDataHandler("auto-click", [](CObject* o, CAttrMap* d) {
    return static_cast<CRecView*>(o)->note("auto-click", d);
  });
  info->addDataHandler("take-screenshot", [](CObject* o, CAttrMap* d) {
    return static_cast<CRecView*>(o)->note("take-screenshot", d);
  });
}

CError* CRecView::note(const char* event, CAttrMap* data) {
  CNote n{str(getName()), event, {}};
  if (data) {
    for (auto it = data->begin(); it != data->end(); ++it)
      n.params[str((*it).key)] = str(CAttrValue((*it).value).getString());
  }
  notes().push_back(std::move(n));
  return nullptr;
}

CError* CRecView::onPopupCreated(CAttrMap& data) {
  note("popup-created", &data);
  return CView::onPopupCreated(data);
}

CError* CRecView::onPreCloseWindow(CAttrMap& data) {
  note("pre-close-window", &data);
  switch (answer) {
    case Answer::kConfirm:
      return answerCloseWindow(data, true, false);
    case Answer::kDeny:
      return answerCloseWindow(data, false, false);
    case Answer::kLater:
      heldClose = data;
      return nullptr;
    case Answer::kFail:
      return CError::make(nullptr, CString("test"), 1, CString(), CString("cannot close"));
  }
  return nullptr;
}

CObject* CRecText::create() {
  return poolNew<CRecText>();
}

void CRecText::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  info->addDataHandler("auto-click", [](CObject* o, CAttrMap* d) -> CError* {
    CNote n{str(o->getName()), "auto-click", {}};
    for (auto it = d->begin(); it != d->end(); ++it)
      n.params[str((*it).key)] = str(CAttrValue((*it).value).getString());
    notes().push_back(std::move(n));
    return nullptr;
  });
}

void ensureWindowTypes() {
  static const bool done = [] {
    ensureViewTypes();
    CEmbeddedResources::index(g_zunUIViewTestResources);
    static const CCreatorEntry kTypes[] = {
        {"test:rec", &CRecView::create, &CRecView::registerHandlers},
        {"test:text", &CRecText::create, &CRecText::registerHandlers},
        {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

CEditor::CEditor(double visualScale) {
  ensureWindowTypes();
  notes().clear();
  NSScreen::standInReset();
  NSInputStandIn::reset();
  CGStandInWarps().clear();
  SetMainEventLoop(CRunLoop::current());
  previousShared = CObject::sharedObject();
  shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  CObject::setSharedObject(shared);
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  CError::free(root->setAttrDouble(CString("VisualScale"), visualScale, false));
  if (CError* e = root->loadXMLData(CString("Windows.xml"), true)) ADD_FAILURE() << takeMessage(e);
  data = at<CWindowSharedData>("ui.window-shared-data");
  main = at<CView>("ui.main");
  window = at<CWindowRenderer>("ui.main.window");
}

CEditor::~CEditor() {
  root->destroy();
  shared->destroy();
  CObject::setSharedObject(previousShared);
  CRunLoop::current()->runPending();
  SetMainEventLoop(nullptr);
  NSInputStandIn::reset();
}

std::string CEditor::run(CObject* o, const char* event, const Params& params) {
  CAttrMap data;
  for (const auto& [key, value] : params) data.findOrInsert(CString(key))->value.setFromString(value);
  return takeMessage(o->runEvent(CString(event), data));
}

}  // namespace zun::test
