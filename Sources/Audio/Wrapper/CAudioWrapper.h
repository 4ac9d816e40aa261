#pragma once

// The host-independent plug-in instance. One object per instance a host opens; the host
// binding derives from it and supplies the operations that talk to the host (slots
// hostParamValueChanged, onProgramChanged, hostBeginGesture, hostEndGesture, and
// optionally requestHostWindowSize). It builds the instance's object tree from the
// shared description, renders host blocks in chunks through the process graph, saves and
// restores the state blob, maps the host's channel labels onto the routing parameters and
// passes gestures, latency, tempo and window size between host and parameters.

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "Application.h"
#include "CArray.h"
#include "CAudioEnv.h"
#include "CAudioExtParam.h"
#include "CAudioInterfaceDataProvider.h"
#include "CAudioNoise.h"
#include "CAudioParam.h"
#include "CAudioParamRegistry.h"
#include "CAudioProcessContext.h"
#include "CError.h"
#include "CMap.h"
#include "CString.h"
#include "CStringList.h"
#include "COwnedUpdateListener.h"

namespace zun {

class CAudioBufferPoolSet;
class CAudioCCTable;
class CAudioInterfaceBase;
class CAudioProcessBase;
class CAudioProcessLink;
struct CAudioWrapperLatencyJob;
class CInputStream;
class CModOutput;
class CObject;
class COutputStream;

// One queued host event of the next block.
struct CAudioWrapperEvent {
  enum : int32_t { kMidi = 0, kParam = 1 };
  struct CMidi {
    uint32_t status;
    uint32_t channel;
    uint32_t data1;
    uint32_t data2;
  };
  struct CParam {
    int32_t index;  // host parameter index
    double value;   // normalised
  };

  int32_t frame = 0;  // offset in the next block
  int32_t type = 0;   // kMidi, kParam; other values are skipped
  union {
    CMidi midi;
    CParam param;
  };

  CAudioWrapperEvent() : midi{0, 0, 0, 0} {}
};

// The component's process-wide state and pool outlive every instance (the first base is
// made first and released last).
class CAudioWrapper : private CComponentUse,
                      public CAudioExtParamHostBridge,
                      public CAudioInterfaceDataProvider,
                      public CAudioRoutingInfoProvider {
public:
  static constexpr int32_t kMaxChunk = 512;
  // Main plus side-chain input channels the input link can carry.
  static constexpr int32_t kMaxInputChannels = 32;
  static constexpr int32_t kMaxOutputChannels = 32;

  class CProgramChangeListener : public COwnedUpdateListener<CAudioWrapper> {
  public:
    using COwnedUpdateListener::COwnedUpdateListener;
    ~CProgramChangeListener() override { detach(); }
    void onUpdate(const void* data) override;
  };
  class CWinSizeParamListener : public COwnedUpdateListener<CAudioWrapper> {
  public:
    using COwnedUpdateListener::COwnedUpdateListener;
    ~CWinSizeParamListener() override { detach(); }
    void onUpdate(const void* data) override;
  };

  CAudioWrapper();
  ~CAudioWrapper() override;
  CAudioWrapper(const CAudioWrapper&) = delete;
  CAudioWrapper& operator=(const CAudioWrapper&) = delete;

  // --- Virtual operations, in slot order ------------------------------------------------
  // hostParamValueChanged (host binding) comes from CAudioExtParamHostBridge.
  int32_t getInternalChannelCount() override;
  int32_t getGroupCount() override;
  int32_t getInputChannelCount() override;
  int32_t getOutputChannelCount() override;
  int32_t getSidechainChannelCount() override;
  double getSampleRate() override;
  void beginParamGesture(CAudioParam* param, uint32_t group, uint32_t element) override;
  void endParamGesture(CAudioParam* param, uint32_t group, uint32_t element) override;
  void importChannelLabels() override;
  // Builds the instance; the first error, null on success. A failed init leaves the
  // instance inert: render, activation, state and routing calls do nothing.
  virtual CError* init();
  void provideRoutingInfo(CAudioParamUndoData* undo, CAudioParamChangeList* list) override;
  virtual void onProgramChanged(const CAudioParamRegistryUpdate* update) = 0;
  virtual void hostBeginGesture(uint32_t hostIndex) = 0;
  virtual void hostEndGesture(uint32_t hostIndex) = 0;
  virtual bool requestHostWindowSize(int32_t width, int32_t height);
  virtual void onLatencyChanged();
  // After a latency announcement: the host side tells its host (takeLatencyChanged).
  virtual void notifyLatency() {}
  virtual void onMidiEvent(const CAudioWrapperEvent* event);
  virtual void onParamEvent(const CAudioWrapperEvent* event);

  // --- Start-up and activation ------------------------------------------------------------
  void postInit();
  void activate();
  void deactivate();
  bool isInitOk() const { return initOk; }
  CObject* getBaseConnector();

  // --- Render ---------------------------------------------------------------------------------
  // Appends a host event for the next block; any thread.
  void queueEvent(const CAudioWrapperEvent& event);
  void process(const void* const* inputs, void* const* outputs, int32_t frames);
  // Channel counts are capped at kMaxInputChannels / kMaxOutputChannels; false when refused.
  bool setInputFormat(int32_t mainChannels, bool mainIs64, bool mainInterleaved,
                      int32_t sidechainChannels, bool sidechainIs64, bool sidechainInterleaved);
  bool setOutputFormat(int32_t channels, bool is64, bool interleaved);
  void setSidechainBuffers(const void* const* buffers) { sidechainBuffers = buffers; }
  void processSilentFrame();
  void applyInputFormat();
  void sortEvents();
  bool dispatchDueEvents(int32_t& chunk);

  // --- State -------------------------------------------------------------------------------
  CError* saveState(CByteBuffer& out, bool isProgram, bool withHeader);
  // All or nothing: a blob that does not read whole, or holds an entry that does not
  // decode, changes nothing.
  CError* restoreState(const uint8_t* bytes, size_t length, bool isProgram, bool withHeader);
  // What restoreState would refuse, without applying anything.
  CError* checkState(const uint8_t* bytes, size_t length, bool isProgram, bool withHeader);
  CError* writeProgramBlock(COutputStream& stream);
  CError* readProgramBlock(CInputStream& stream);

  // --- Routing and labels -------------------------------------------------------------------
  // Host binding: replaces the label lists (under routingMutex) and runs the forced routing
  // pass. Counts beyond kMaxInputChannels are cut.
  void setHostChannelLabels(const CStringList& mainLabels, const CStringList* sidechain);
  void updateHostRouting(bool force, CAudioParamChangeContext* context);
  pthread_mutex_t* getRoutingMutex() { return &routingMutex; }

  // --- Host context ----------------------------------------------------------------------------
  void acknowledgeLatencyChange();
  bool takeLatencyChanged();
  // Render thread: has host and editors hear of a latency change (onLatencyChanged, then
  // notifyLatency) on the builder's thread, or at once where the instance builds in place.
  void requestLatencyAnnouncement();
  // Off the render thread (or in place): what requestLatencyAnnouncement asked for.
  void announceLatency();
  // The instance goes: waits for a posted announcement and ends them (a derived class
  // calls it first thing in its destructor, before what notifyLatency uses goes).
  void endLatencyAnnouncements();
  void startLatencyAnnouncements();
  void setHostTempo(double bpm);
  void setSampleRate(double rate);
  void setTrackName(const CString& name);
  void setOffline(bool on);
  // The largest block the host renders, before it initialises the instance: what the
  // graph makes ahead of use is sized for it.
  void setMaxFrames(uint32_t frames);
  // Host thread, after it gave a parameter: before the first block after a start or a
  // reset, the change goes into the graph now (a one-frame pass that builds what it
  // changes), so that it is in force from the first sample the host renders.
  void applyBeforeAudio();
  // Host thread: while one lives, the parameters the host gives (a state's, one by one)
  // wait for one pass (applyBeforeAudio) as the last ends, not one each.
  class CBeforeAudioBatch {
  public:
    explicit CBeforeAudioBatch(CAudioWrapper& wrapper);
    ~CBeforeAudioBatch();
    CBeforeAudioBatch(const CBeforeAudioBatch&) = delete;
    CBeforeAudioBatch& operator=(const CBeforeAudioBatch&) = delete;

  private:
    CAudioWrapper& m_wrapper;
  };
  void setHostRecording(bool on);
  void updateOversamplingMode(bool offline);
  void updateWindowSize();
  bool applyWindowSizeParam();
  void setWindowSize(int32_t width, int32_t height);
  bool getMinWindowSize(int32_t& width, int32_t& height);
  double getUIScale();
  int32_t getWindowWidth() const { return windowWidth; }
  int32_t getWindowHeight() const { return windowHeight; }
  double getStoredUIScale() const { return uiScale; }

  // --- Read access for the host binding --------------------------------------------------------
  CObject* getProject() const { return project; }
  CObject* getPlugin() const { return plugin; }
  CAudioExtParamList* getExtParamList() const { return extParamList; }
  CAudioParamRegistry* getParamRegistry() const { return paramRegistry; }
  CAudioParamCollector* getParamCollector() const { return processContext.collector; }
  CAudioVizCollector* getVizCollector() const { return processContext.vizCollector; }
  CAudioInterfaceBase* getInterfaceBase() const { return interfaceBase; }
  CAudioEnv* getEnv() const { return env; }
  uint32_t getPluginCode() const { return pluginCode; }
  int32_t getVersionMajor() const { return versionMajor; }
  int32_t getVersionMinor() const { return versionMinor; }
  int32_t getVersionPatch() const { return versionPatch; }
  // (major << 16) | (minor << 8) | patch.
  uint32_t getVersionNumber() const;
  bool getHasTail() const { return hasTail != 0; }
  double getTailSeconds() const { return tailSeconds; }
  bool usesSidechain() const { return useSidechain != 0; }
  bool isSymmetricIo() const { return symmetricIo != 0; }
  const CString& getAppName() const { return appName; }
  const CString& getAppVendor() const { return appVendor; }
  int32_t getOversamplingMode() const { return oversamplingMode; }
  bool isInitialised() const { return initialised != 0; }

  // The noise floor's generator state of this instance (seeded by the instance number).
  CAudioNoiseState* noiseFloorState() { return &noiseState; }

protected:
  CError* acquirePluginCode();
  CError* parseVersion();
  void syncChunk(bool first, int32_t chunk);
  void convertInput(const void* const* buffers, int32_t frames, int32_t offset, bool interleaved,
                    bool is64, int32_t firstChannel, int32_t count);
  void convertOutput(void* const* outputs, int32_t frames, int32_t offset, int32_t channels);
  void deliverEvent(const CAudioWrapperEvent& event);
  CAudioParam* acquire(const char* name);
  // The calling thread's serial: numbered at its first call and never given to another
  // thread, unlike a thread id, which the system hands a later thread once this one ended.
  static uint64_t threadSerial();
  // The calling thread is the one of the latest render call (renderThreadSerial).
  bool onRenderThread() const {
    return renderThreadSerial.load(std::memory_order_relaxed) == threadSerial();
  }
  // restoreState (apply) or checkState.
  CError* useState(const uint8_t* bytes, size_t length, bool isProgram, bool withHeader,
                   bool apply);

  // Fields, in the order the instance keeps them.
  CObject* audioRoot = nullptr;
  CObject* project = nullptr;
  CObject* plugin = nullptr;
  CAudioExtParamList* extParamList = nullptr;
  CAudioParamRegistry* paramRegistry = nullptr;
  uint32_t pluginCode = 0;
  int32_t internalChannelCount = 0;
  int32_t groupCount = 0;
  int32_t versionMajor = 0, versionMinor = 0, versionPatch = 0;
  uint8_t hasTail = 0;
  double tailSeconds = 0.0;
  std::atomic<uint8_t> latencyChanged{1};
  uint8_t useSidechain = 0, vizAlwaysActive = 0, symmetricIo = 0;
  CAudioProcessLink* inputLink = nullptr;
  int32_t inputChannelCount = 0;
  int32_t outputChannelCount = 0;
  uint8_t ioFormatChanged = 0;
  const void* const* sidechainBuffers = nullptr;
  int32_t sidechainChannelCount = 0;
  // The render side's copy of the counts and the rate, taken when the spin lock is free;
  // written only by whoever holds the render section.
  struct CRenderFormat {
    int32_t inChannels = 0, sideChannels = 0, outChannels = 0;
    double rate = 44100.0;
  };
  CRenderFormat renderFormat;
  // The output count of the last format taken, for a block that finds both the render
  // section and the spin lock held elsewhere and can only give silence.
  std::atomic<int32_t> silentOutChannels{0};
  pthread_mutex_t routingMutex;  // recursive
  CStringList mainInputLabels, sidechainLabels;
  uint8_t sidechainLabelsSet = 0;
  std::atomic<uint8_t> initialised{0};
  // Host events: the host side appends to queuedEvents under eventLock; the render side
  // swaps the two arrays under the same lock and then owns events alone.
  CArray<CAudioWrapperEvent> eventStore[2];
  CArray<CAudioWrapperEvent>* events = &eventStore[0];
  CArray<CAudioWrapperEvent>* queuedEvents = &eventStore[1];
  CSpinLock eventLock;
  int32_t eventCursor = 0, blockPosition = 0;
  CAudioEnv* env = nullptr;
  CAudioInterfaceBase* interfaceBase = nullptr;
  CAudioBufferPoolSet* bufferPoolSet = nullptr;
  CAudioProcessContext processContext;
  CString appName, appVendor;
  CString mainProcessName;
  CAudioProcessBase* mainProcess = nullptr;
  CString outputProcessName;
  CAudioProcessBase* outputProcess = nullptr;
  CModOutput* modOutput = nullptr;
  CAudioCCTable* ccTable = nullptr;
  CMap<CAudioParam*, CMap<int32_t, int32_t>> hostIndexMap;
  uint8_t mainInputIs64 = 0, mainInputInterleaved = 0, outputIs64 = 0, outputInterleaved = 0,
          sidechainIs64 = 0, sidechainInterleaved = 0;
  std::atomic<uint8_t> latencyAcknowledged{0};
  // Set by the render thread when the graph's latency moved, until onLatencyChanged runs.
  std::atomic<uint8_t> latencyPending{0};
  // The thread of the latest render call, by its serial (threadSerial; 0: none yet): a host
  // that gives parameters on it (automation before a block) has them set on the builder's
  // thread, never a pass that builds there. A reset, a stop and a start keep it: hosts reset
  // from another thread while the render thread plays on, and give a start's automation on
  // the render thread before its first block.
  std::atomic<uint64_t> renderThreadSerial{0};
  // Batches of settings under way (CBeforeAudioBatch).
  std::atomic<int32_t> beforeAudioBatches{0};
  CAudioWrapperLatencyJob* latencyJob = nullptr;
  int32_t autoOversamplingRtMode = 0;
  int32_t oversamplingMode = 0;
  double lastHostTempo = -1.0;
  uint8_t lastHostRecording = 0, useHostBpm = 0, useHostRecording = 0, offline = 0;
  CAudioParam* hostOversamplingMode = nullptr;
  CAudioParam* hostOffline = nullptr;
  CAudioParam* hostLatencyChange = nullptr;
  CAudioParam* hostBpm = nullptr;
  CAudioParam* hostRec = nullptr;
  CAudioParam* hostTrackName = nullptr;
  CAudioParam* bypassEnable = nullptr;
  CAudioParam* mainWindowSize = nullptr;
  double uiScale = 1.0;
  int32_t windowWidth = 0, windowHeight = 0;
  uint8_t useWindowResizing = 0, useRouting = 0, hostRoutingActive = 0, useMidSide = 0;
  CAudioNoiseState noiseState{0, 0, 0};
  // noiseState as the instance's first rendered block found it; later first blocks restore it.
  CAudioNoiseState noiseRestart{0, 0, 0};
  uint8_t noiseRestartSet = 0;
  uint8_t useDenorm = 0;
  CAudioParam* inChannelNames = nullptr;
  CAudioParam* groupNames = nullptr;
  CAudioParam* inRouting = nullptr;
  CAudioParam* grouping = nullptr;
  CAudioParam* outRouting = nullptr;
  CAudioParam* msPairs = nullptr;
  CAudioParam* sidechain = nullptr;
  CAudioParam* sidechainMute = nullptr;
  CWinSizeParamListener* winSizeListener = nullptr;
  CProgramChangeListener programChangeListener;
  // Set only when init finished without error.
  uint8_t initOk = 0;
  // Held by activate, deactivate and reset for their whole run; a render call that
  // cannot take it at once outputs silence instead of overlapping them.
  pthread_mutex_t renderMutex;
};

}  // namespace zun
