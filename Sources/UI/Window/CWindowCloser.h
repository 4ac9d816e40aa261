#pragma once

// "ui:window-closer" closes a window once the root views of it and of the windows opened
// from it confirmed ("pre-close-window" -> "confirm-close-window" or
// "deny-close-window"); one denial cancels. "ui:window-opener" creates pop-ups for views,
// waiting (on an interval timer) until a pop-up they replace is gone. Both live under the
// window shared data. Main thread only.

#include <cstdint>

#include "CArray.h"
#include "CMap.h"
#include "CObject.h"
#include "CStringList.h"

namespace zun {

class CIntervalTimer;

struct CWindowCloseQueue {
  CString windowPath;
  CStringList views;
  CArray<uint8_t, 8> answered;
  CArray<uint8_t, 8> confirmed;
};

class CWindowCloser : public CObject {
public:
  CWindowCloser() = default;
  ~CWindowCloser() override;

  virtual CError* onConfirmCloseWindow(CAttrMap& data);
  virtual CError* onDenyCloseWindow(CAttrMap& data);

  // A new queue for the window to close; its id.
  virtual uint32_t createQueue(const CString& windowPath);
  virtual void addQueueView(uint32_t id, const CString& rootViewPath);
  // Asks every view of the queue; the last confirmation performs the close.
  virtual CError* requestClose(uint32_t id);

  CError* checkQueue(uint32_t id);
  void setAnswer(uint32_t id, const CString& viewPath, bool confirmed);
  bool isDenied(uint32_t id) const;
  void removeQueue(uint32_t id);
  bool hasQueue(uint32_t id) const { return queues.find(id) != nullptr; }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  uint32_t nextQueueId = 1;
  CMap<uint32_t, CWindowCloseQueue*> queues;
};

struct CWindowOpenRequest {
  CString owner;
  CString tag;
  CString name;
  CAttrMap params;
  bool showError = false;
  CString waitFor;
  double requestTime = 0.0;
  double waitTimeout = 0.0;
};

class CWindowOpener : public CObject {
public:
  CWindowOpener() = default;
  ~CWindowOpener() override;

  virtual CError* onUpdateTimer();

  // Queues (or replaces the waiting request of the same owner and tag) and runs a pass.
  virtual CError* openWindow(const CString& ownerPath, const CString& tag, const CString& name,
                             CAttrMap* parameters, const CString& waitForPath, bool showError);
  CError* createPopup(CWindowOpenRequest& request);

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CArray<CWindowOpenRequest*, 4> requests;
  CIntervalTimer* updateTimer = nullptr;
};

}  // namespace zun
