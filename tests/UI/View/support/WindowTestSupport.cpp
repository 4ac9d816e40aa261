#include "CClassRegistration.h"
#include "WindowTestSupport.h"

#include "CResourceReader.h"
#include "CGEvent.h"
#include "CKeyFocusHolder.h"
#include "CNotifyServer.h"
#include "CRunLoop.h"
#include "CUpdateTimerGroup.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "ViewPaintSupport.h"
#include "CWindowCocoaContent.h"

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
  CClassRegistration<CRecView, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.dataHandler<&CRecView::noteAutoClick>("auto-click");
  r.dataHandler<&CRecView::noteTakeScreenshot>("take-screenshot");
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

namespace {

// "test:opaque-fill": a fill view that covers its opaque rectangle completely while its
// "is-opaque" is set.
class COpaqueFill : public CFillView {
public:
  static CObject* create() { return poolNew<COpaqueFill>(); }
  double getOpaqueness() override { return getAttrBool("is-opaque") ? 1.0 : 0.0; }
};

// "test:drop-fill": a fill view that notes the files dropped on it.
class CDropFill : public CFillView {
public:
  static CObject* create() { return poolNew<CDropFill>(); }
  CError* onDropFiles(CAttrMap& data) override {
    CNote n{str(getName()), "drop-files", {}};
    for (auto it = data.begin(); it != data.end(); ++it)
      n.params[str((*it).key)] = str(CAttrValue((*it).value).getString());
    notes().push_back(std::move(n));
    return nullptr;
  }
};

}  // namespace

void ensureWindowTypes() {
  static const bool done = [] {
    ensureViewTypes();
    ensurePaintTypes();
    CEmbeddedResources::index(g_zunUIViewTestResources);
    static const CCreatorEntry kTypes[] = {
        {"test:rec", &CRecView::create, &CRecView::registerHandlers},
        {"test:text", &CRecTextView::create, &CRecView::registerHandlers},
        {"test:opaque-fill", &COpaqueFill::create, &CView::registerHandlers},
        {"test:drop-fill", &CDropFill::create, &CView::registerHandlers},
        {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

CEditor::CEditor(double visualScale, const char* description) {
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
  if (CError* e = root->loadXMLData(CString(description), true)) ADD_FAILURE() << takeMessage(e);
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

CPaintEditor::CPaintEditor(bool host, double backingScale, const char* description, bool ownShared)
    : ownsShared(ownShared) {
  ensureWindowTypes();
  notes().clear();
  NSScreen::standInReset();
  NSInputStandIn::reset();
  SetMainEventLoop(CRunLoop::current());
  previousShared = CObject::sharedObject();
  shared = ownShared ? poolNew<CObject>(static_cast<CNotifyServer*>(nullptr)) : previousShared;
  CObject::setSharedObject(shared);
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  CError::free(root->setAttrDouble(CString("VisualScale"), 1.0, false));
  if (host) {
    // The host's window and the plug-in's view in it, as a host shows an AudioUnit view.
    hostWindow = NSWindow::alloc()->initWithContentRect(NSMakeRect(100, 300, 530, 358), 0, 2, NO);
    hostView = CWindowCocoaContentDropFiles_k4tzrw0e::alloc();
    hostWindow->setContentView(hostView);
    objc_release(hostView);
    hostWindow->standInSetBackingScaleFactor(backingScale);
    CError::free(root->setAttrPointer(CString("ContentView"), hostView, false));
  }
  if (CError* e = root->loadXMLData(CString(description), true)) ADD_FAILURE() << takeMessage(e);
  data = dynamic_cast<CWindowSharedData*>(root->findObject(CString("ui.window-shared-data")));
  main = dynamic_cast<CView*>(root->findObject(CString("ui.main")));
  window = dynamic_cast<CWindowRenderer*>(root->findObject(CString("ui.main.window")));
  if (!window) {
    ADD_FAILURE() << "no window";
    return;
  }
  if (!host && window->nativeWindow()) window->nativeWindow()->standInSetBackingScaleFactor(backingScale);
}

CPaintEditor::~CPaintEditor() {
  root->destroy();
  if (ownsShared) shared->destroy();
  CObject::setSharedObject(previousShared);
  CRunLoop::current()->runPending();
  SetMainEventLoop(nullptr);
  if (hostWindow) hostWindow->close();
  NSInputStandIn::reset();
}

NSView* CPaintEditor::content() const {
  return window ? static_cast<NSView*>(window->contentView()) : nullptr;
}

NSWindow* CPaintEditor::nativeWindow() const {
  return hostWindow ? hostWindow : window ? window->nativeWindow() : nullptr;
}

void CPaintEditor::paintAll() {
  if (!content()) return;
  content()->setNeedsDisplay(YES);
  content()->displayIfNeeded();
}

void CPaintEditor::tick() {
  if (CError* e = window->runEvent(CString("render-timer"))) ADD_FAILURE() << takeMessage(e);
  if (content()) content()->displayIfNeeded();
}

std::vector<uint8_t> CPaintEditor::pixels() const {
  NSView* v = content();
  if (!v || v->pixelsWide() == 0) return {};
  const unsigned char* p = v->pixelAt(0, 0);
  return std::vector<uint8_t>(p, p + v->pixelsWide() * v->pixelsHigh() * 3);
}

void tickTimerGroups(CWindowSharedData* data, int frames) {
  for (int i = 0; i < frames; ++i)
    for (auto it = data->timerGroups.begin(); it != data->timerGroups.end(); ++it)
      EXPECT_EQ(takeMessage((*it).value->onSystemTimerTick()), "");
}

}  // namespace zun::test
