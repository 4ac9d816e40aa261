#pragma once

// "ui:viz-exchange": the editor's hub of visualisation data and the interface client's
// visualisation processor. Listeners register by visualisation name (the audio side is
// asked for the data of each name); the exchange polls the audio side once per frame of
// its timer child, reporting the frame rate it measures; arriving records go to the
// listeners of their name at their time: a record stamped after its packet's time waits
// in the time queue until a later packet's time reaches it. A listener that hears nothing
// for "inactive-timeout" seconds is told once. Editor thread only.
//
// Bounds on what the audio side sends: the queue holds at most kMaxQueued records (the
// oldest go first); a packet time earlier than the last one (the audio side restarted its
// clock) delivers the whole queue first; a record whose time is no finite number is
// delivered at once.

#include <cstdint>

#include "CArray.h"
#include "CAudioInterfaceVizProcessor.h"
#include "CMap.h"
#include "CObject.h"
#include "CTarget.h"

namespace zun {

class CAudioInterfaceClient;
class CAudioVizData;
class CVizListener;

class CVizExchange : public CObject, public CAudioInterfaceVizProcessor {
public:
  static constexpr int32_t kMaxQueued = 4096;
  // Bounds of the measured rate and of the inactivity count.
  static constexpr double kMinRate = 1.0;
  static constexpr double kMaxRate = 144.0;
  static constexpr uint32_t kMaxInactivityTicks = 1u << 24;

  CVizExchange();
  ~CVizExchange() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  void deinit() override;

  // --- Handlers (in slot order) ----------------------------------------------------------
  virtual CError* attrFps(CAttrValue& value);
  virtual CError* onTimer();

  // --- Visualisation processor -------------------------------------------------------------
  void startViz() override { m_running = true; }
  void stopViz() override { m_running = false; }
  void clearViz() override;
  CError* processVizData(CInputStream& in) override;
  CError* onExportSlotNames(CInputStream& in) override;

  // --- Register ------------------------------------------------------------------------------
  // -1 for slot, group and channel: the instance's own data, any group, any channel.
  void addListener(CVizListener* listener, const CString& vizName, int32_t slot, int32_t group,
                   int32_t channel);
  void removeListener(CVizListener* listener, const CString& vizName);
  // Hands one record to the matching entries of its name.
  void deliver(const CString& vizName, CAudioVizData* record);

  bool isRunning() const { return m_running; }
  double frameRate() const { return m_frameRate; }
  double rateEstimate() const { return m_rateEstimate; }
  uint32_t inactivityTicks() const { return m_inactivityTicks; }
  int32_t queuedCount() const { return m_queuedCount; }
  const CMap<int32_t, CString>& slotNames() const { return m_slotNames; }

private:
  struct CEntry {
    uint32_t listenId = 0;
    int32_t slot = -1;
    int32_t group = -1;
    int32_t channel = -1;
    uint32_t idleTicks = 0;
    bool inactive = true;
  };
  struct CQueued {
    CString name;
    CAudioVizData* record = nullptr;
  };
  using CEntries = CMap<CVizListener*, CEntry>;
  class CPacketSink;

  CAudioInterfaceClient* client();
  // Delivers and frees every queued record up to time (all of them for +inf).
  void flushUntil(double time);
  // Takes the record over: delivers it now or queues it for its time.
  void take(const CString& name, CAudioVizData* record, double packetTime);
  void dropOldest();
  void clearQueue();

  CTarget<CAudioInterfaceClient*> m_client;
  bool m_running = false;
  double m_frameRate = 1.0;
  double m_period1 = 1.0;
  double m_period2 = 1.0;
  double m_rateEstimate = 1.0;
  uint64_t m_lastTick = 0;
  CObject* m_timer = nullptr;
  CMap<int32_t, CString> m_slotNames;
  CMap<CString, CEntries> m_listeners;
  CMap<double, CPtrList<CQueued>> m_queue;
  int32_t m_queuedCount = 0;
  bool m_havePacketTime = false;
  double m_lastPacketTime = 0.0;
  uint32_t m_inactivityTicks = 1;
};

}  // namespace zun
