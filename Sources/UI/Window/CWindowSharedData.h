#pragma once

// "ui:window-shared-data": the state shared by all windows of one editor, found at
// "ui.window-shared-data": the list of the editor's windows and the update-timer groups,
// one per interval.

#include <cstdint>

#include "CArray.h"
#include "CColor.h"
#include "CHIDInfo.h"
#include "CImageDrawItem.h"
#include "CMap.h"
#include "CObject.h"
#include "CStringList.h"
#include "CWorkerThreadPool.h"
#include "os_lock.h"

namespace zun {

class CUpdateTimer;
class CUpdateTimerGroup;
class CView;
class CWindowRenderer;

class CWindowSharedData : public CObject {
public:
  CWindowSharedData() = default;
  ~CWindowSharedData() override;

  static CObject* create();

  // Finds or makes the group of the timer's interval and adds the timer.
  CError* addUpdateTimer(CUpdateTimer* timer);
  // Takes the timer from its group; a group left empty dies.
  void removeUpdateTimer(CUpdateTimer* timer);

  // --- Image preparation (CWindowSharedDataImages.cpp) ---------------------------------
  // Layers waiting for their copy at one window scale, and the copies made so far.
  struct CScaleEntry {
    double scale = 1.0;
    CMap<CImageLayerData*, CImageLayerData*> scaledLayers;
    CMap<CImageLayerData*, CArray<CImageDrawItem*, 8>> pendingLayers;
    uint64_t pixelCost = 0;
    uint64_t resampleCost = 0;
  };
  // Works through the jobs of one scale entry beside the painting thread.
  class CPrepareThread : public CWorkerThread {
  public:
    CPrepareThread(CWindowSharedData* data, CScaleEntry* entry) : m_data(data), m_entry(entry) {}
    CError* run() override;

  private:
    CWindowSharedData* m_data;
    CScaleEntry* m_entry;
  };
  static constexpr int32_t kDrawItemsPerPage = 2048;

  // A pool item for this prepare pass; free again after the next runPrepareJobs.
  CImageDrawItem* takeDrawItem();
  // Initialises the item now when the layer's copy for scale is known, else queues it.
  void setupImageDrawItem(CImageDrawItem* item, CImageLayerData* layer, const CColorRamp* ramp,
                          uint8_t absolute, double opacity, double scale);
  // Runs every queued job, on this thread and up to maxWorkers workers per scale.
  void runPrepareJobs(int32_t maxWorkers);
  // Takes and runs one job of entry; true when more jobs were left.
  bool runNextPrepareJob(CScaleEntry* entry);
  // Workers beside the calling thread for a batch of jobs of that cost.
  static int32_t prepareWorkers(uint64_t pixelCost, uint64_t resampleCost, int32_t jobs,
                                int32_t maxWorkers);

  // --- Key focus, top hover, hint and cursor (CWindowSharedDataFocus.cpp) ------------
  CError* setKeyFocus(CView* view, bool isTab);
  CError* setHintView(CView* view, CWindowRenderer* window);
  CError* setHintView();
  CError* updateTopHover(CView* view);
  void showCursor(bool show);
  void showCursorForced();
  // A stored full name resolved to a view or window; none when it does not resolve.
  CView* resolveView(const CString& path);
  CWindowRenderer* resolveWindow(const CString& path);

  CString mainWindowPath;
  CString activePopupOpenerPath;
  CString activePopupWindowPath;
  // Pointer, buttons and modifiers as the input routing last read them; the hit test
  // looks at the pointer (screen points).
  CHIDInfo hid;
  // Press state of the input routing, kept between events of all windows.
  CString pressedViewPath;
  CString capturedViewPath;
  CString lastPressWindowPath;
  int32_t pressedButton = '?';
  bool rightClickSimulated = false;
  // The root of the menu the held press opened, once the pointer has been over it: a
  // release off it then closes it, as a press-drag-release menu does.
  CString pressDraggedIntoPopupPath;
  // Set while a modal loop dispatches one native event: closes wait until it is over.
  bool pumping = false;
  // Numbers the pop-ups views open ("popup-1", ...).
  uint32_t popupCounter = 0;

  CString keyFocusViewPath;
  CString keyFocusWindowPath;
  CString hintViewPath;
  CString hintWindowPath;
  CStringList topHoverChain;
  bool hoverBusy = false;
  bool hoverPending = false;
  CString pendingHoverViewPath;
  int32_t cursorHideCount = 0;
  bool cursorHidden = false;

  // --- Windows (CWindowSharedDataWindows.cpp) -----------------------------------------
  CError* addWindow(CWindowRenderer* window);
  // Takes the window off the list; the main window leaving is only logged: a plug-in
  // must never end its host.
  CError* removeWindow(CWindowRenderer* window);
  void setMainWindow(CWindowRenderer* window);
  void setLastPressWindow(CWindowRenderer* window);
  CWindowRenderer* getLastPressWindow();
  CWindowRenderer* getMainWindow();
  void setActivePopup(CObject* opener, CWindowRenderer* popup);
  CWindowRenderer* getPopupWindow();
  CView* getPopupRootView();
  // Root views of windows behind the last modal one get "is-blocked" 1, the rest 0.
  CError* updateBlockedWindows();
  // The view at the stored mouse position (screen points) in window, or in the active
  // pop-up when the point lies there.
  CView* findViewAt(CWindowRenderer* window, int mode, bool skipClickThrough);
  // Queues the window and the windows inside its root view's tree for closing: modal
  // ones first, each group newest first.
  CError* closeWindow(CWindowRenderer* window);
  CError* openPopupWindow(const CString& ownerPath, const CString& tag, const CString& name,
                          CAttrMap* parameters, const CString& waitForPath, bool showError);
  // frameTime = seconds since the program started; painting calls it once per frame.
  void updateTime();

  // The frame time of the last paint.
  double lastPaintTime = 0.0;
  // Seconds of the monotonic clock at the last refresh: the time views animate on.
  double frameTime = 0.0;
  // Full names of the editor's window renderers, in the order they registered.
  CStringList windows;
  CMap<int32_t, CUpdateTimerGroup*> timerGroups;

  os_unfair_lock preparationLock = OS_UNFAIR_LOCK_INIT;
  CArray<CScaleEntry*, 8> scaleEntries;
  CArray<CImageDrawItem*, 0> drawItemPages;
  CImageDrawItem* freeItems = nullptr;
  CImageDrawItem* usedItems = nullptr;
  CImageDrawItem* usedItemsTail = nullptr;
};

}  // namespace zun
