#pragma once

// The editor side of the parameter interface as the user-interface description creates
// it ("audio:interface-client"): the parameter client plus what the editor needs to
// know of its instance's audio processing (channel counts, sample rate, channel group
// names) and the visualisation listens whose records it hands to one processor.

#include <cstdint>

#include "CAudioInterfaceVizProcessor.h"
#include "CAudioParamStorage.h"
#include "CParamInterfaceClient.h"

namespace zun {

class CAudioParamInfo;

class CAudioInterfaceClient : public CParamInterfaceClient {
public:
  // Slot of listenViz that names the instance's own visualisation source.
  static constexpr uint32_t kOwnVizSource = 0xFFFFFFFFu;
  // What listenViz returns when it sent nothing; never a listen id.
  static constexpr uint32_t kNoListen = 0;

  static CObject* create();
  CAudioInterfaceClient();
  ~CAudioInterfaceClient() override;
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  void deinit() override;

  // --- Update handlers ---------------------------------------------------------------
  virtual CError* onClearClient();
  virtual CError* onStartViz();
  virtual CError* onStopViz();
  virtual CError* onUpdateInternalChannelCount();
  virtual CError* onUpdateGroupCount();
  virtual CError* onUpdateIoChannelCounts();
  virtual CError* onUpdateSampleRate();
  virtual CError* onVizData();
  virtual CError* onExportSlotNames();
  // Handler of the event "import-channel-labels" that editor objects send to the client:
  // forwards the request to the audio side.
  virtual CError* onImportChannelLabels();

  // --- Requests ----------------------------------------------------------------------
  void requestInternalChannelCount();
  void requestGroupCount();
  void requestIoChannelCounts();
  void requestSampleRate();
  // slot: kOwnVizSource or an export slot 0..47; other slots are refused (kNoListen).
  uint32_t listenViz(uint32_t slot, const CString& name);
  void unlistenViz(uint32_t listenId);
  void requestVizData(double displayRate);
  void requestExportSlotNames();

  // --- Cached state --------------------------------------------------------------------
  uint32_t internalChannelCount() const { return m_internalChannels; }
  uint32_t groupCount() const { return m_groupCount; }
  uint32_t inputChannelCount() const { return m_inputChannels; }
  uint32_t outputChannelCount() const { return m_outputChannels; }
  uint32_t sideChainChannelCount() const { return m_sideChainChannels; }
  double sampleRate() const { return m_sampleRate; }
  CString getGroupName(int32_t group) const;
  bool isListeningViz(uint32_t listenId) const {
    return m_vizListens.find(int32_t(listenId)) != nullptr;
  }

  // The editor's visualisation exchange attaches itself here (null detaches it).
  void setVizProcessor(CAudioInterfaceVizProcessor* processor) { m_vizProcessor = processor; }
  CAudioInterfaceVizProcessor* vizProcessor() const { return m_vizProcessor; }

  // Listener of the parameter that names the channel groups.
  class CGroupNamesParamListener : public CParamInterfaceParamListener {
  public:
    void setOwner(CAudioInterfaceClient* owner) { m_owner = owner; }
    CError* onUpdateParamInfo(CInputStream& in) override;
    void onUpdateParam(const CAudioParamChange& change) override;

  private:
    CAudioInterfaceClient* m_owner = nullptr;
  };

protected:
  // Once the instance has told its group count, group arguments must lie below it.
  uint32_t groupLimit() const override;

private:
  struct CVizListen {
    uint32_t slot = 0;
    CString name;
  };

  CParamListenIdCounter m_vizListenIds;
  CMap<int32_t, CVizListen> m_vizListens;
  CAudioInterfaceVizProcessor* m_vizProcessor = nullptr;
  uint32_t m_internalChannels = 2;
  uint32_t m_groupCount = 2;
  bool m_groupCountKnown = false;
  uint32_t m_inputChannels = 2;
  uint32_t m_outputChannels = 2;
  uint32_t m_sideChainChannels = 0;
  double m_sampleRate = 44100.0;
  int32_t m_lastSampleRateStamp = 0;
  CAudioParamInfo* m_groupNamesInfo = nullptr;
  CAudioParamStorage m_groupNames;
  CGroupNamesParamListener m_groupNamesListener;
};

}  // namespace zun
