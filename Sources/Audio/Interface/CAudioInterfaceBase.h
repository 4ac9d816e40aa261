#pragma once

// "audio:interface-base": the audio-side interface object of a plug-in instance. On top
// of the parameter requests it tells editors the instance's channel counts, channel
// groups and sample rate (from the data provider, with defaults before the instance has
// set one), turns the edits inside undo data sets into host gestures, registers each
// editor's visualisation listens with the collector and returns the collected records,
// and publishes the export slot names whenever they change.

#include <cstdint>

#include "CAudioVizCollector.h"
#include "CMap.h"
#include "CParamInterfaceBase.h"
#include "CString.h"
#include "CUpdateNotifier.h"

namespace zun {

class CAudioInterfaceDataProvider;

class CAudioInterfaceBase : public CParamInterfaceBase {
public:
  // Answers without provider.
  static constexpr int32_t kDefaultChannelCount = 1;
  static constexpr double kDefaultSampleRate = 44100.0;
  // listen-viz: the instance's own source, else an export slot 0..kExportSlotCount - 1.
  static constexpr int32_t kOwnSource = -1;

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CAudioInterfaceBase();
  ~CAudioInterfaceBase() override;

  // Adds the required "viz-collector" and listens to its export slot name changes.
  CError* init() override;
  // Withdraws every visualisation listen from the collector.
  void deinit() override;
  // The client's visualisation listens go too.
  void onClientReleased(uint32_t clientId) override;

  // Not owned; null until the instance is bound.
  void setDataProvider(CAudioInterfaceDataProvider* provider);
  CAudioInterfaceDataProvider* dataProvider() const { return m_provider; }
  CAudioVizCollector* vizCollector() const { return m_vizCollector; }

  // Host gestures through the provider.
  void onParamEditBegin(CAudioParam* param, uint32_t group, uint32_t element) override;
  void onParamEditEnd(CAudioParam* param, uint32_t group, uint32_t element) override;

  // --- Request handlers --------------------------------------------------------------------
  virtual CError* onListenViz();
  virtual CError* onUnlistenViz();
  virtual CError* onRequestVizData();
  virtual CError* onRequestExportSlotNames();
  virtual CError* onRequestInternalChannelCount();
  virtual CError* onRequestGroupCount();
  virtual CError* onRequestIoChannelCounts();
  virtual CError* onRequestSampleRate();
  virtual CError* onImportChannelLabels();

  // --- Updates (clientId kParamAllClients: every client) -------------------------------------
  void sendClearClient();
  void sendStartViz(uint32_t clientId);
  void sendStopViz(uint32_t clientId);
  void sendUpdateInternalChannelCount(uint32_t clientId);
  void sendUpdateGroupCount(uint32_t clientId);
  void sendUpdateIoChannelCounts(uint32_t clientId);
  // Takes the message mutex: the stamp and the queuing are one step.
  void sendUpdateSampleRate(uint32_t clientId);
  void sendExportSlotNames(uint32_t clientId);

  int32_t vizListenCount();

protected:
  uint32_t groupLimit() override;

private:
  class CExportSlotNameListener : public CUpdateListener {
  public:
    explicit CExportSlotNameListener(CAudioInterfaceBase* owner) : m_owner(owner) {}
    ~CExportSlotNameListener() override { detach(); }
    void onUpdate(const void* updateData) override;

  private:
    CAudioInterfaceBase* m_owner;
  };
  struct CVizListen {
    int32_t slot = kOwnSource;
    CString name;                                   // export slots only
    CAudioVizCollector::CSource* source = nullptr;  // own source only
  };

  void withdraw(const CVizListen& listen);

  CAudioInterfaceDataProvider* m_provider = nullptr;
  CAudioVizCollector* m_vizCollector = nullptr;
  CMap<uint32_t, CVizListen> m_vizListens;
  CExportSlotNameListener* m_slotNameListener = nullptr;
  bool m_vizWithdrawn = false;
};

}  // namespace zun
