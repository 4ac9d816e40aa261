#include "CWindowCloser.h"

#include "Application.h"
#include "CAttrMapValues.h"
#include "CClassRegistration.h"
#include "CIntervalTimer.h"
#include "CLog.h"
#include "CView.h"
#include "CWindowRenderer.h"

namespace zun {

namespace {

constexpr const char* kCloserPath = "Sources/UI/CWindowCloser";
constexpr const char* kOpenerPath = "Sources/UI/CWindowOpener";

uint32_t queueIdOf(CAttrMap& data) {
  CAttrMap::CNode* n = data.find("queue-id");
  return n ? uint32_t(n->value.getInt()) : 0;
}

}  // namespace

// --- Closer -------------------------------------------------------------------------------------

CObject* CWindowCloser::create() {
  return poolNew<CWindowCloser>();
}

void CWindowCloser::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CWindowCloser, kCloserPath, CRegErrors::kLocatedNamed> r(info);
  r.dataHandler<&CWindowCloser::onConfirmCloseWindow>("confirm-close-window");
  r.dataHandler<&CWindowCloser::onDenyCloseWindow>("deny-close-window");
}

CWindowCloser::~CWindowCloser() {
  for (auto it = queues.begin(); it != queues.end(); ++it) poolDelete((*it).value);
  queues.clear();
}

uint32_t CWindowCloser::createQueue(const CString& windowPath) {
  const uint32_t id = nextQueueId++;
  CWindowCloseQueue* queue = poolNew<CWindowCloseQueue>();
  queue->windowPath = windowPath;
  queues.findOrInsert(id)->value = queue;
  return id;
}

void CWindowCloser::addQueueView(uint32_t id, const CString& rootViewPath) {
  auto* node = queues.find(id);
  if (!node) return;
  node->value->views.add(rootViewPath);
  node->value->answered.add(0);
  node->value->confirmed.add(0);
}

void CWindowCloser::removeQueue(uint32_t id) {
  auto* node = queues.find(id);
  if (!node) return;
  poolDelete(node->value);
  queues.remove(id);
}

CError* CWindowCloser::requestClose(uint32_t id) {
  auto* node = queues.find(id);
  if (!node) return nullptr;
  // Copied: answers given during a call may end the queue.
  CStringList views;
  for (int32_t i = 0; i < node->value->views.count(); ++i) views.add(*node->value->views[i]);
  for (int32_t i = 0; i < views.count(); ++i) {
    CView* view = nullptr;
    if (CError* e = findObjectChecked(&view, *views[i])) return ZUN_LOCATION(kCloserPath, e, getFullName());
    CAttrMap data;
    data.findOrInsert(CString("queue-id"))->value.setInt(int32_t(id));
    data.findOrInsert(CString("window-closer"))->value.setFromString(getFullName());
    if (CError* e = view->runEvent(CString("pre-close-window"), data)) {
      // A view that cannot answer keeps its window open.
      CError::free(e);
      removeQueue(id);
      return nullptr;
    }
    if (!hasQueue(id)) return nullptr;
  }
  if (CError* e = checkQueue(id)) return ZUN_LOCATION(kCloserPath, e, getFullName());
  return nullptr;
}

void CWindowCloser::setAnswer(uint32_t id, const CString& viewPath, bool confirmed) {
  auto* node = queues.find(id);
  if (!node) return;
  CWindowCloseQueue* q = node->value;
  for (int32_t i = 0; i < q->views.count(); ++i) {
    if (*q->views[i] != viewPath) continue;
    q->answered[i] = 1;
    q->confirmed[i] = confirmed ? 1 : 0;
    return;
  }
}

bool CWindowCloser::isDenied(uint32_t id) const {
  auto* node = queues.find(id);
  if (!node) return false;
  const CWindowCloseQueue* q = node->value;
  for (int32_t i = 0; i < q->views.count(); ++i) {
    if (!q->answered[i]) return false;
    if (!q->confirmed[i]) return true;
  }
  return false;
}

CError* CWindowCloser::checkQueue(uint32_t id) {
  auto* node = queues.find(id);
  if (!node) return nullptr;
  const CWindowCloseQueue* q = node->value;
  for (int32_t i = 0; i < q->views.count(); ++i)
    if (!q->answered[i] || !q->confirmed[i]) return nullptr;
  CObject* window = nullptr;
  if (CError* e = findObjectChecked(&window, q->windowPath)) return ZUN_LOCATION(kCloserPath, e, getFullName());
  removeQueue(id);
  if (CError* e = window->runEvent(CString("perform-close-window")))
    return ZUN_LOCATION(kCloserPath, e, getFullName());
  return nullptr;
}

CError* CWindowCloser::onConfirmCloseWindow(CAttrMap& data) {
  const uint32_t id = queueIdOf(data);
  setAnswer(id, attrString(data, "window"), true);
  return checkQueue(id);
}

CError* CWindowCloser::onDenyCloseWindow(CAttrMap& data) {
  // Any denial ends the queue, also one that arrives before an earlier view answered:
  // that queue could never perform its close and would stay for ever.
  const uint32_t id = queueIdOf(data);
  setAnswer(id, attrString(data, "window"), false);
  removeQueue(id);
  return nullptr;
}

// --- Opener -------------------------------------------------------------------------------------

CObject* CWindowOpener::create() {
  return poolNew<CWindowOpener>();
}

void CWindowOpener::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CWindowOpener, kOpenerPath, CRegErrors::kLocatedNamed> r(info);
  r.handler<&CWindowOpener::onUpdateTimer>("update-timer");
}

CWindowOpener::~CWindowOpener() {
  for (CWindowOpenRequest* r : requests) poolDelete(r);
  requests.clear();
}

CError* CWindowOpener::openWindow(const CString& ownerPath, const CString& tag, const CString& name,
                                  CAttrMap* parameters, const CString& waitForPath, bool showError) {
  CWindowOpenRequest* request = nullptr;
  for (CWindowOpenRequest* r : requests)
    if (r->owner == ownerPath && r->tag == tag) request = r;
  if (!request) {
    request = poolNew<CWindowOpenRequest>();
    requests.add(request);
  }
  request->owner = ownerPath;
  request->tag = tag;
  request->name = name;
  request->params.clear();
  if (parameters) request->params = *parameters;
  request->showError = showError;
  request->waitFor = waitForPath;
  request->requestTime = CComponent::secondsSinceStart();
  request->waitTimeout = getAttrDouble("wait-timeout");
  if (CError* e = onUpdateTimer()) return ZUN_LOCATION(kOpenerPath, e, getFullName());
  return nullptr;
}

CError* CWindowOpener::onUpdateTimer() {
  const double now = CComponent::secondsSinceStart();
  CError* error = nullptr;
  CArray<CWindowOpenRequest*, 4> waiting;
  for (int32_t i = 0; i < requests.count(); ++i) {
    CWindowOpenRequest* r = requests[i];
    if (error) {
      // The pass ended: the requests not reached stay as they are.
      waiting.add(r);
      continue;
    }
    if (r->waitFor.isEmpty() || !findObject(r->waitFor)) {
      error = createPopup(*r);
      poolDelete(r);
    } else if (now - r->requestTime > r->waitTimeout) {
      poolDelete(r);
    } else {
      waiting.add(r);
    }
  }
  requests.clear();
  for (CWindowOpenRequest* r : waiting) requests.add(r);
  if (error) return ZUN_LOCATION(kOpenerPath, error, getFullName());
  if (!requests.isEmpty() && !updateTimer) {
    CAttrMap creation;
    creation.findOrInsert(CString("interval"))
        ->value.setInt(getAttrInt("update-interval"));
    if (CError* e = createChild(&updateTimer, getAttrString("interval-timer-tag"),
                                CString("update-timer"), true, &creation, nullptr))
      return ZUN_LOCATION(kOpenerPath, e, getFullName());
    listenObject(updateTimer->getFullName(), CString("tick"), CString("update-timer"));
  } else if (requests.isEmpty() && updateTimer) {
    unlistenObject(updateTimer->getFullName(), CString("tick"));
    CIntervalTimer* timer = updateTimer;
    updateTimer = nullptr;
    timer->destroy();
  }
  return nullptr;
}

CError* CWindowOpener::createPopup(CWindowOpenRequest& r) {
  auto* owner = dynamic_cast<CView*>(findObject(r.owner));
  if (!owner) return nullptr;
  CObject* popup = nullptr;
  if (CError* e = owner->createChild(&popup, r.tag, r.name, true, &r.params, nullptr)) {
    if (!r.showError) return ZUN_LOCATION(kOpenerPath, e, getFullName());
    owner->showErrorMessage(e, CString(), true);
    return nullptr;
  }
  bool isLocal = popup->getAttrBool("is-local-popup");
  if (popup->getAttrBool("is-popup-window")) {
    if (CObject* window = owner->getWindow()) {
      CAttrMap changed;
      changed.findOrInsert(CString("opener"))->value.setFromString(owner->getFullName());
      changed.findOrInsert(CString("popup"))->value.setFromString(popup->getFullName());
      if (CError* e = window->runEvent(CString("popup-changed"), changed))
        return ZUN_LOCATION(kOpenerPath, e, getFullName());
    }
    isLocal = true;
  }
  CAttrMap created;
  created.findOrInsert(CString("is-local-popup"))->value.setInt(isLocal ? 1 : 0);
  created.findOrInsert(CString("window"))->value.setFromString(popup->getAttrString("window"));
  created.findOrInsert(CString("window-tag"))->value.setFromString(r.tag);
  if (CError* e = owner->runEvent(CString("popup-created"), created))
    return ZUN_LOCATION(kOpenerPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
