#include "CWindowRenderer.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <set>

#include "Application.h"
#include "CGlobalSettings.h"
#include "CIntervalTimer.h"
#include "CKeyFocusHolder.h"
#include "CLog.h"
#include "CSectorMap.h"
#include "CUpdateTimer.h"
#include "CView.h"
#include "CWindowCocoaContent.h"
#include "CWindowSharedData.h"
#include "NSWindow.h"
#include "os_lock.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CWindowRenderer";

// Window ids and the ids of live renderers, under one spin lock.
os_unfair_lock g_idLock = OS_UNFAIR_LOCK_INIT;
uint32_t g_idCounter = 0;

std::set<uint32_t>* g_liveIds = nullptr;
std::atomic<CWindowRenderer::MainWindowOpenPoll> g_mainWindowOpenPoll{nullptr};

// Under the lock.
std::set<uint32_t>& liveIds() {
  if (!g_liveIds) g_liveIds = new std::set<uint32_t>();
  return *g_liveIds;
}

void lockIds() {
  while (!os_unfair_lock_trylock(&g_idLock)) {
  }
}

CAttrValue* attrOf(CObject* object, const char* name) {
  CAttrMap::CNode* node = object ? object->attributes().find(name) : nullptr;
  return node ? &node->value : nullptr;
}

bool differs(double a, double b) {
  return std::fabs(a - b) > (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

int32_t roundPoint(double v) {
  const double r = std::round(v);
  if (!(r < 2147483647.0)) return r != r ? 0 : INT32_MAX;
  return r <= -2147483648.0 ? INT32_MIN : int32_t(r);
}

template <CError* (CWindowRenderer::*Handler)()>
CError* plain(CObject* o) {
  auto* w = static_cast<CWindowRenderer*>(o);
  if (CError* e = (w->*Handler)()) return ZUN_LOCATION(kPath, e, w->getFullName());
  return nullptr;
}

template <CError* (CWindowRenderer::*Handler)(CAttrMap&)>
CError* withData(CObject* o, CAttrMap* data) {
  auto* w = static_cast<CWindowRenderer*>(o);
  CAttrMap none;
  if (CError* e = (w->*Handler)(data ? *data : none)) return ZUN_LOCATION(kPath, e, w->getFullName());
  return nullptr;
}

template <CError* (CWindowRenderer::*Setter)(CAttrValue&)>
CError* setter(CObject* o, CAttrValue* v) {
  auto* w = static_cast<CWindowRenderer*>(o);
  if (CError* e = (w->*Setter)(*v)) return ZUN_LOCATION(kPath, e, w->getFullName());
  return nullptr;
}

}  // namespace

CObject* CWindowRenderer::create() {
  return poolNew<CWindowRenderer>();
}

void CWindowRenderer::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  info->addSetter("is-retina-mode", &setter<&CWindowRenderer::attrIsRetinaMode>);
  info->addSetter("x", &setter<&CWindowRenderer::attrXY>);
  info->addSetter("y", &setter<&CWindowRenderer::attrXY>);
  info->addHandler("activate-window", &plain<&CWindowRenderer::onActivateWindow>);
  info->addHandler("auto-click-timer", &plain<&CWindowRenderer::onAutoClickTimer>);
  info->addDataHandler("change-key-focus", &withData<&CWindowRenderer::onChangeKeyFocus>);
  info->addHandler("close-app", &plain<&CWindowRenderer::onCloseApp>);
  info->addHandler("close-window", &plain<&CWindowRenderer::onCloseWindow>);
  info->addHandler("constrain-window", &plain<&CWindowRenderer::onConstrainWindow>);
  info->addHandler("content-ready", &plain<&CWindowRenderer::onContentReady>);
  info->addHandler("deactivate-timer", &plain<&CWindowRenderer::onDeactivateTimer>);
  info->addHandler("deactivate-window", &plain<&CWindowRenderer::onDeactivateWindow>);
  info->addDataHandler("drop-files", &withData<&CWindowRenderer::onDropFiles>);
  info->addHandler("focus-lost", &plain<&CWindowRenderer::onFocusLost>);
  info->addDataHandler("key-press", &withData<&CWindowRenderer::onKeyPress>);
  info->addDataHandler("key-release", &withData<&CWindowRenderer::onKeyRelease>);
  info->addHandler("minimize-window", &plain<&CWindowRenderer::onMinimizeWindow>);
  info->addDataHandler("mouse-button", &withData<&CWindowRenderer::onMouseButton>);
  info->addHandler("mouse-exit", &plain<&CWindowRenderer::onMouseExit>);
  info->addDataHandler("mouse-move", &withData<&CWindowRenderer::onMouseMove>);
  info->addDataHandler("mouse-wheel", &withData<&CWindowRenderer::onMouseWheel>);
  info->addDataHandler("mouse-xbutton", &withData<&CWindowRenderer::onMouseXButton>);
  info->addDataHandler("move-mouse-cursor", &withData<&CWindowRenderer::onMoveMouseCursor>);
  info->addDataHandler("paint", &withData<&CWindowRenderer::onPaint>);
  info->addHandler("perform-close-window", &plain<&CWindowRenderer::onPerformCloseWindow>);
  info->addDataHandler("popup-changed", &withData<&CWindowRenderer::onPopupChanged>);
  info->addHandler("popup-close", &plain<&CWindowRenderer::onPopupClosed>);
  info->addHandler("popup-position-timer", &plain<&CWindowRenderer::onPopupPositionTimer>);
  info->addHandler("render-timer", &plain<&CWindowRenderer::onRenderTimer>);
  info->addHandler("reset-auto-click", &plain<&CWindowRenderer::onResetAutoClick>);
  info->addHandler("update-actual-pos-timer", &plain<&CWindowRenderer::onUpdateActualPosTimer>);
  info->addHandler("update-pixel-size", &plain<&CWindowRenderer::onUpdatePixelSize>);
  info->addDataHandler("update-window-bounds", &withData<&CWindowRenderer::onUpdateWindowBounds>);
  info->addHandler("update-window-origin", &plain<&CWindowRenderer::onUpdateWindowOrigin>);
  info->addDataHandler("update-window-scale", &withData<&CWindowRenderer::onUpdateWindowScale>);
  info->addHandler("wrap-around-mouse-cursor", &plain<&CWindowRenderer::onWrapAroundMouseCursor>);
}

CWindowRenderer::CWindowRenderer() = default;

CWindowRenderer::~CWindowRenderer() = default;

uint32_t CWindowRenderer::windowIdCounter() {
  lockIds();
  const uint32_t n = g_idCounter;
  os_unfair_lock_unlock(&g_idLock);
  return n;
}

bool CWindowRenderer::isLiveWindowId(uint32_t id) {
  lockIds();
  const bool live = g_liveIds && g_liveIds->count(id) != 0;
  os_unfair_lock_unlock(&g_idLock);
  return live;
}

void CWindowRenderer::releaseWindowId(uint32_t id) {
  lockIds();
  if (g_liveIds) g_liveIds->erase(id);
  os_unfair_lock_unlock(&g_idLock);
}

void CWindowRenderer::makeWindowRegistry() {
  lockIds();
  (void)liveIds();
  os_unfair_lock_unlock(&g_idLock);
}

void CWindowRenderer::setMainWindowOpenPoll(MainWindowOpenPoll poll) {
  g_mainWindowOpenPoll.store(poll, std::memory_order_release);
}

bool CWindowRenderer::hasWindowRegistry() {
  lockIds();
  const bool made = g_liveIds != nullptr;
  os_unfair_lock_unlock(&g_idLock);
  return made;
}

void CWindowRenderer::releaseWindowRegistry() {
  lockIds();
  delete g_liveIds;
  g_liveIds = nullptr;
  os_unfair_lock_unlock(&g_idLock);
}

CError* CWindowRenderer::located(CError* e, int line) {
  return CError::make(e, CString(kPath), line, getFullName(), CString::empty());
}

CError* CWindowRenderer::fail(int line, const char* message) {
  return CError::make(nullptr, CString(kPath), line, getFullName(), CString(message));
}

CWindowSharedData* CWindowRenderer::shared() {
  return sharedData.get();
}

CViewAreaScale* CWindowRenderer::scaleRecord() {
  return m_rootView && m_rootView->getArea() ? m_rootView->getArea()->scaleRecord : nullptr;
}

double CWindowRenderer::widthInPoints() {
  const CViewAreaScale* s = scaleRecord();
  return s ? m_rootView->getArea()->clipRect.width * s->inversePixelRatio : 0.0;
}

double CWindowRenderer::heightInPoints() {
  const CViewAreaScale* s = scaleRecord();
  return s ? m_rootView->getArea()->clipRect.height * s->inversePixelRatio : 0.0;
}

// --- Life --------------------------------------------------------------------------------

CError* CWindowRenderer::init() {
  if (CError* e = CObject::init()) return located(e, __LINE__);
  char line[64];
  std::snprintf(line, sizeof line, "Open window on: %.4f s", CComponent::secondsSinceStart());
  CConsole::printNamed(line, getFullName());
  globalSettings.init(this, CString("ui.global-settings"), CString(), nullptr, CString());
  globalSettings.reportMissing = true;
  sharedData.init(this, CString("ui.window-shared-data"), CString(), nullptr, CString());
  sharedData.reportMissing = true;
  lockIds();
  windowId = ++g_idCounter;
  liveIds().insert(windowId);
  os_unfair_lock_unlock(&g_idLock);
  isMainWindow = getAttrBool("is-main-window");
  m_rootView = dynamic_cast<CView*>(getParent());
  if (!m_rootView) return fail(__LINE__, "@zunstr_CWindow_init_NoRootView Unable to find root view.");
  rootViewPath = m_rootView->getFullName();
  if (CError* e = m_rootView->setAttr(CString("window"), getFullName(), true)) return located(e, __LINE__);
  if (CError* e = updateScale(true)) return located(e, __LINE__);
  m_sectorMap = m_rootView->sectorMap;
  if (!m_sectorMap)
    return fail(__LINE__, "@zunstr_CWindow_init_NoSectorMap Unable to find sector map.");
  uniqueName = m_rootView->getAttrString("unique-name");
  if (CWindowSharedData* data = shared()) {
    if (CError* e = data->addWindow(this)) return located(e, __LINE__);
  }
  pthread_t thread{};
  CObjectEventBridge* bridge = nullptr;
  if (!findEventBridge(thread, bridge) || !pthread_equal(thread, pthread_self()))
    return fail(__LINE__,
                "@zunstr_CWindow_init_NoEventBridge Unable to locate a suitable event bridge.");
  baseX = m_rootView->getAttrInt("window-x");
  baseY = m_rootView->getAttrInt("window-y");
  windowX = baseX;
  windowY = baseY;
  if (CError* e = setAttrInt(CString("x"), int32_t(baseX), false)) return located(e, __LINE__);
  if (CError* e = setAttrInt(CString("y"), int32_t(baseY), false)) return located(e, __LINE__);
  isHelperWindow = m_rootView->getAttrBool("is-helper-window");
  isPopupWindow = m_rootView->getAttrBool("is-popup-window");
  if (isPopupWindow) {
    const CString& openerPath = m_rootView->getAttrString("opener");
    CObject* opener = openerPath.isEmpty() ? nullptr : findObject(openerPath);
    if (CWindowSharedData* data = shared()) data->setActivePopup(opener, this);
  }
  positionStored = m_rootView->getAttrBool("is-window-position-stored");
  positionStoredGlobally = m_rootView->getAttrBool("is-window-position-stored-globally");
  if (isMainWindow) {
    if (MainWindowOpenPoll poll = g_mainWindowOpenPoll.load(std::memory_order_acquire)) {
      if (CError* e = poll(this)) return located(e, __LINE__);
    }
  }
  return nullptr;
}

CError* CWindowRenderer::initAttrs() {
  if (CError* e = CObject::initAttrs()) return located(e, __LINE__);
  if (isMainWindow) {
    if (CWindowSharedData* data = shared()) data->setMainWindow(this);
  }
  return nullptr;
}

CError* CWindowRenderer::initChilds() {
  if (CError* e = CObject::initChilds()) return located(e, __LINE__);
  autoClickTimer = deactivateTimer = renderTimer = nullptr;
  updateActualPosTimer = nullptr;
  if (m_rootView && m_rootView->getAttrDouble("auto-click-timeout") > 0.0) {
    if (CError* e = findObjectChecked(&autoClickTimer, CString(".auto-click-timer")))
      return located(e, __LINE__);
  }
  if (isPopupWindow) {
    if (CError* e = findObjectChecked(&deactivateTimer, CString(".deactivate-timer")))
      return located(e, __LINE__);
  }
  if (CError* e = findObjectChecked(&renderTimer, CString(".render-timer"))) return located(e, __LINE__);
  if (CError* e = findObjectChecked(&updateActualPosTimer, CString(".update-actual-pos-timer")))
    return located(e, __LINE__);
  m_childsReady = true;
  return nullptr;
}

// --- Attributes --------------------------------------------------------------------------

CError* CWindowRenderer::attrIsRetinaMode(CAttrValue& value) {
  const int32_t on = value.getBool() ? 1 : 0;
  CWindowSharedData* data = shared();
  if (data && data->getMainWindow() == this) {
    CStringList names;
    for (int32_t i = 0; i < data->windows.count(); ++i) names.add(*data->windows[i]);
    for (int32_t i = 0; i < names.count(); ++i) {
      auto* other = dynamic_cast<CWindowRenderer*>(findObject(*names[i]));
      if (!other || other == this) continue;
      if (CError* e = other->setAttrInt(CString("is-retina-mode"), on, true)) return located(e, __LINE__);
    }
  }
  if (CError* e = updateScale(false)) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::attrXY(CAttrValue&) {
  windowX = getAttrInt("x");
  windowY = getAttrInt("y");
  if (CError* e = updateWindowGeometry()) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::setPositionAttrs(bool setX, bool setY, bool yNow) {
  if (setX) {
    if (CError* e = setAttrDouble(CString("x"), windowX, false)) return located(e, __LINE__);
  }
  if (setY) {
    if (CError* e = setAttrDouble(CString("y"), windowY, yNow)) return located(e, __LINE__);
  }
  return nullptr;
}

// --- Scale and geometry ----------------------------------------------------------------------

CError* CWindowRenderer::updateScale(bool initial) {
  CObject* root = getRoot();
  CAttrValue* visual = attrOf(root, "VisualScale");
  const double v = CWindowPlacement::visualScale(visual ? visual->getDouble() : 0.0);
  double p = 1.0;
  // The content view's own scale: its window's, or the one a host gave the view it
  // shows without a window of ours.
  if (!initial && m_contentView)
    p = CWindowPlacement::pixelRatio(m_contentView->backingScale());
  CWindowSharedData* data = shared();
  CWindowRenderer* main = data ? data->getMainWindow() : nullptr;
  bool retina = false;
  if (main)
    retina = main->getAttrBool("is-retina-mode");
  else if (isMainWindow)
    retina = getAttrBool("is-retina-mode");
  if (retina) p = 2.0;
  const double s = v * p;
  CViewAreaScale* record = scaleRecord();
  if (!record) return nullptr;
  if (!initial && record->pixelRatio == p && record->scale == s) return nullptr;
  record->pixelRatio = p;
  record->inversePixelRatio = 1.0 / p;
  record->scale = s;
  record->inverseScale = 1.0 / s;
  m_rootView->getArea()->setScale(s, p);
  if (initial) return nullptr;
  if (CError* e = restoreWindowPosition()) return located(e, __LINE__);
  if (CError* e = m_rootView->ensureLayout()) return located(e, __LINE__);
  if (CError* e = updateWindowGeometry()) return located(e, __LINE__);
  m_rootView->invalidate();
  return nullptr;
}

CWindowRenderer::CFrame CWindowRenderer::getNativeFrameRect() {
  CFrame f;
  if (!hosted) {
    f.x = roundPoint(windowX);
    f.y = roundPoint(windowY);
  }
  f.width = roundPoint(widthInPoints());
  f.height = roundPoint(heightInPoints());
  return f;
}

CError* CWindowRenderer::updateWindowGeometry() {
  if (!m_childsReady || !m_rootView || !m_rootView->getArea()) return nullptr;
  const CViewRect& clip = m_rootView->getArea()->clipRect;
  if (clip.width < 1.0 || clip.height < 1.0) return nullptr;
  if (m_sectorMap) m_sectorMap->resize(m_rootView, clip.width, clip.height, scaleRecord()->pixelRatio);
  if (!hosted) {
    CWindowRenderer* parent = getParentWindow();
    if (parent && m_rootView->getAttrBool("is-window-centered-at-parent")) {
      if (CError* e = parent->updateActualRect(true)) CError::log(e), CError::free(e);
      windowX = parent->screenX + (parent->widthInPoints() - widthInPoints()) * 0.5;
      windowY = parent->screenY + (parent->heightInPoints() - heightInPoints()) * 0.5;
      if (CError* e = setPositionAttrs(true, true, false)) return located(e, __LINE__);
    } else if (m_rootView->getAttrBool("is-window-alignment-auto")) {
      if (CError* e = createWindow()) return located(e, __LINE__);
    } else {
      if (CError* e = placePopupAboveIfNeeded()) return located(e, __LINE__);
    }
  }
  if (!shown) return nullptr;
  if (paintCount == 0) return applyNativeFrame();
  const CFrame f = getNativeFrameRect();
  if (f == appliedFrame) return nullptr;
  if (f.width != appliedFrame.width || f.height != appliedFrame.height) {
    nativeFramePending = true;
    return nullptr;
  }
  return applyNativeFrame();
}

CError* CWindowRenderer::applyNativeFrame() {
  nativeFramePending = false;
  const CFrame f = getNativeFrameRect();
  if (f == appliedFrame) return nullptr;
  const bool sizeChanged = f.width != appliedFrame.width || f.height != appliedFrame.height;
  appliedFrame = f;
  if (!m_contentView) return nullptr;
  if (hosted) {
    m_contentView->setFrameSize(NSSize{CGFloat(f.width), CGFloat(f.height)});
    m_contentView->setNeedsDisplay(sizeChanged);
  } else if (NSWindow* window = m_contentView->window()) {
    const double H = CWindowPlacement::mainDisplayHeight();
    NSRect r = NSMakeRect(f.x, H - (double(f.y) + f.height), f.width, f.height);
    window->setFrame(r, sizeChanged);
    const NSRect got = window->frame();
    if (differs(got.size.width, r.size.width)) {
      r.size.width -= 1.0;
      window->setFrame(r, sizeChanged);
    }
  }
  m_contentView->updateTrackingAreaSize();
  return nullptr;
}

// --- Native window -------------------------------------------------------------------------

CError* CWindowRenderer::openNativeWindow() {
  // Key focus moves the native first responder through this hook.
  CKeyFocusHolder::instance().setFirstResponderHook(&CWindowCocoaContent_k4tzrw0e::makeFirstResponderOf,
                                                    nullptr);
  CObject* root = getRoot();
  CAttrValue* parentValue = attrOf(root, "ParentWindow");
  void* parentView = parentValue ? parentValue->getPointer() : nullptr;
  if (isMainWindow && parentView) {
    m_hostParentView = static_cast<NSView*>(parentView);
    hosted = true;
    auto* view = CWindowCocoaContent_k4tzrw0e::alloc();
    view->initWithFrame(NSMakeRect(0, 0, appliedFrame.width, appliedFrame.height));
    view->initZunWindow(this);
    m_hostParentView->addSubview(view);
    m_contentView = view;
  } else {
    m_hostParentView = nullptr;
    createNativeWindow();
  }
  if (isPopupWindow || isHelperWindow) {
    CObject* timer = nullptr;
    CAttrMap creation;
    creation.findOrInsert(CString("fps"))->value.setFromString("{*/^ fps}");
    if (CError* e = createChild(&timer, getAttrString("timer-tag"), CString("popup-position-timer"),
                                true, &creation, nullptr))
      return located(e, __LINE__);
    listenObject(timer->getFullName(), CString("tick"), CString("popup-position-timer"));
    if (CError* e = onPopupPositionTimer()) return located(e, __LINE__);
  }
  return nullptr;
}

void CWindowRenderer::createNativeWindow() {
  CObject* root = getRoot();
  CAttrValue* contentValue = attrOf(root, "ContentView");
  void* content = contentValue ? contentValue->getPointer() : nullptr;
  if (isMainWindow && content) {
    auto* view = static_cast<CWindowCocoaContent_k4tzrw0e*>(static_cast<NSView*>(content));
    m_contentView = view;
    hosted = true;
    if (!view->initWithFrame(NSMakeRect(0, 0, appliedFrame.width, appliedFrame.height)))
      CConsole::printNamed("NSView create error", getFullName());
    view->initZunWindow(this);
    return;
  }
  m_contentView = nullptr;
  hosted = false;
  if (isMainWindow) NSApplication::sharedApplication();
  const double H = CWindowPlacement::mainDisplayHeight();
  auto* window = CWindowCocoa_k4tzrw0e::alloc();
  window->initWithContentRect(
      NSMakeRect(appliedFrame.x, H - (double(appliedFrame.y) + appliedFrame.height),
                 appliedFrame.width, appliedFrame.height),
      isMainWindow ? 4 : 0, 2, NO);
  if (!isMainWindow) {
    if (m_rootView && m_rootView->getAttrBool("is-modal-window"))
      window->setLevel(8);
    else if (isPopupWindow || isHelperWindow)
      window->setLevel(NSPopUpMenuWindowLevel);
    else
      window->setLevel(NSFloatingWindowLevel);
  }
  window->initZunWindow(this, isPopupWindow || isHelperWindow, isMainWindow);
  m_nativeWindow = window;
  m_contentView = static_cast<CWindowCocoaContent_k4tzrw0e*>(window->contentView());
  if (!isMainWindow) {
    CWindowRenderer* top = getRootWindow();
    CWindowRenderer* parent = getParentWindow();
    if (top && !top->hosted && parent && parent->m_nativeWindow)
      parent->m_nativeWindow->addChildWindow(window, NSWindowAbove);
  }
}

// --- Relations ---------------------------------------------------------------------------------

CWindowRenderer* CWindowRenderer::getParentWindow() {
  if (!m_rootView) return nullptr;
  auto* holder = dynamic_cast<CView*>(m_rootView->getParent());
  return holder ? holder->getWindow() : nullptr;
}

CWindowRenderer* CWindowRenderer::getRootWindow() {
  CWindowRenderer* w = this;
  // A window tree is shallow; the bound only guards against a description that loops.
  for (int i = 0; i < 64; ++i) {
    CWindowRenderer* parent = w->getParentWindow();
    if (!parent || parent == w) break;
    w = parent;
  }
  return w;
}

CScreenRect CWindowRenderer::getScreenRect() {
  if (CError* e = updateActualRect(true)) CError::log(e), CError::free(e);
  return CScreenRect{screenX, screenY, widthInPoints(), heightInPoints()};
}

void CWindowRenderer::getActualPosition(double& x, double& y) {
  if (CError* e = updateActualRect(true)) CError::log(e), CError::free(e);
  x = screenX;
  y = screenY;
}

void CWindowRenderer::getWindowSize(CScreenRect& rect) {
  rect.width = widthInPoints();
  rect.height = heightInPoints();
}

void CWindowRenderer::closeOnDeactivate() {
  if (!m_rootView || m_rootView->getAttrBool("is-close-on-deact-disabled")) return;
  CWindowSharedData* data = shared();
  if (!data || data->getPopupWindow() != this) return;
  if (CError* e = runEvent(CString("close-window"))) CError::log(e), CError::free(e);
}

CError* CWindowRenderer::updateActualRect(bool noAttrs) {
  if (m_contentView && m_contentView->window()) {
    NSWindow* window = m_contentView->window();
    const NSRect frame = window->frame();
    const NSPoint corner{frame.origin.x, frame.origin.y + frame.size.height};
    const NSRect content = m_contentView->convertRectToView(m_contentView->bounds(), nullptr);
    screenX = corner.x + content.origin.x;
    screenY = (CWindowPlacement::mainDisplayHeight() - corner.y) +
              (frame.size.height - (content.origin.y + content.size.height));
  }
  if (m_rootView && m_rootView->getArea() && scaleRecord()) {
    screenWidth = widthInPoints();
    screenHeight = heightInPoints();
  }
  if (noAttrs) return nullptr;
  windowX = screenX;
  windowY = screenY;
  const struct {
    const char* name;
    double value;
  } kAttrs[] = {{"actual-x", screenX}, {"actual-y", screenY}, {"x", screenX}, {"y", screenY}};
  for (const auto& a : kAttrs) {
    if (CError* e = setAttrDouble(CString(a.name), a.value, false)) return located(e, __LINE__);
  }
  return nullptr;
}

}  // namespace zun
