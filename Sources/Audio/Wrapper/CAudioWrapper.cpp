// Construction, start-up, activation and teardown of the plug-in instance, and the
// channel and sample-rate answers it gives the audio side of the parameter interface.

#include "CAudioWrapper.h"

#include "CAppData.h"
#include "CApplication.h"
#include "CAudioBuffer.h"
#include "CAudioBuilder.h"
#include "CAudioCCTable.h"
#include "CAudioInterfaceBase.h"
#include "CAudioParamCollector.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CAudioVizCollector.h"
#include "CLog.h"
#include "CModNode.h"
#include "CObject.h"
#include "CStringList.h"
#include "CWorkerThreadPool.h"
#include "CXMLData.h"
#include "ClockNsec.h"
#include "CZunMemAllocator.h"
#include "private/CDenormalGuard.h"
#include "private/WrapperErrors.h"

namespace zun {

namespace {

CSpinLock s_instanceLock;
uint32_t s_instanceCount = 0;

uint32_t nextInstanceNumber() {
  CSpinLockGuard guard(s_instanceLock);
  return ++s_instanceCount;
}

// Finds path from root and checks its class; the two lookup errors of the instance.
template <typename T>
CError* findChecked(CObject* root, const char* path, T** out) {
  if (CError* e = root->findObjectChecked(out, CString(path)))
    return CError::make(e, CString(kWrapperPath), __LINE__, CString::empty(), CString::empty());
  return nullptr;
}

double secondsSince(uint64_t startNs) {
  const uint64_t now = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  return now > startNs ? double(now - startNs) * 1e-9 : 0.0;
}

}  // namespace

// --- Listeners ---------------------------------------------------------------------------------

void CAudioWrapper::CProgramChangeListener::onUpdate(const void* data) {
  auto* update = static_cast<const CAudioParamRegistryUpdate*>(data);
  CAudioWrapper* w = owner();
  if (!update || update->sender == w || !w->initialised.load()) return;
  w->onProgramChanged(update);
}

void CAudioWrapper::CWinSizeParamListener::onUpdate(const void*) {
  owner()->applyWindowSizeParam();
}

// --- Construction ----------------------------------------------------------------------------

CAudioWrapper::CAudioWrapper() : programChangeListener(this) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&routingMutex, &attr);
  pthread_mutexattr_destroy(&attr);
  pthread_mutex_init(&renderMutex, nullptr);
  // Room for a busy block's events, so the host side rarely grows an array.
  eventStore[0].setCapacity(64);
  eventStore[1].setCapacity(64);
  CAudioBuilder::acquireShared();
  startLatencyAnnouncements();
  noiseState = {nextInstanceNumber(), 0, 0};
  double discard[20];
  fillNoiseFloor(&noiseState, discard, 20);  // five generator steps
  if (CError* e = initInstanceHook()) {
    CError::log(e);
    CError::free(e);
  }
}

CAudioWrapper::~CAudioWrapper() {
  endLatencyAnnouncements();
  programChangeListener.detach();
  if (winSizeListener) {
    CWinSizeParamListener* l = winSizeListener;
    winSizeListener = nullptr;
    poolDelete(l);
  }
  if (mainProcess) {
    CAudioProcessBase* p = mainProcess;
    mainProcess = nullptr;
    poolDelete(p);
  }
  if (outputProcess) {
    CAudioProcessBase* p = outputProcess;
    outputProcess = nullptr;
    modOutput = nullptr;
    poolDelete(p);
  }
  // Jobs the graph abandoned end while the parameters they touch still exist.
  CAudioBuilder::waitSharedIdle();
  if (audioRoot) {
    CObject* root = audioRoot;
    audioRoot = nullptr;
    root->destroy();
  }
  finalizeInstanceHook();
  CWorkerThreadPool::releaseIdleThreads();
  if (bufferPoolSet) {
    bufferPoolSet->reset();
    poolDelete(bufferPoolSet);
    bufferPoolSet = nullptr;
  }
  CAudioBuilder::releaseShared();
  pthread_mutex_destroy(&renderMutex);
  pthread_mutex_destroy(&routingMutex);
}

// --- Start-up --------------------------------------------------------------------------------

CError* CAudioWrapper::init() {
  const uint64_t started = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  initOk = 0;
  CApplication* app = CApplication::instance();
  if (!app) return WRAPPER_FAIL("@zunstr_CAudioWrapper_init_NoApp No application object created.");
  if (audioRoot) return WRAPPER_FAIL("@zunstr_CAudioWrapper_init_Twice Instance already built.");
  if (CError* e = app->initRootObject(&audioRoot, CString())) return WRAPPER_PASS(e);

  CObject* sharedAudio = nullptr;
  if (CError* e = findChecked<CObject>(audioRoot, "shared::audio", &sharedAudio))
    return WRAPPER_PASS(e);
  const CString pluginTag = sharedAudio->getAttrString("plugin-tag");
  CObject* created = nullptr;
  if (CError* e = audioRoot->createChild<CObject>(&created, pluginTag, CString("plugin"), true,
                                                  nullptr, nullptr))
    return WRAPPER_PASS(e);
  if (CError* e = findChecked<CObject>(audioRoot, "plugin", &plugin)) return WRAPPER_PASS(e);
  if (CError* e = findChecked<CObject>(audioRoot, "shared::project", &project))
    return WRAPPER_PASS(e);

  appName = project->getAttrString("app-name");
  appVendor = project->getAttrString("app-vendor");
  if (appName.isEmpty())
    return WRAPPER_FAIL("@zunstr_CAudioWrapper_init_PluginNameEmpty Plug-in name is empty.");
  if (appVendor.isEmpty())
    return WRAPPER_FAIL("@zunstr_CAudioWrapper_init_VendorNameEmpty Vendor name is empty.");
  internalChannelCount = project->getAttrInt("plugin-intchannel-count");
  if (internalChannelCount < 1 || internalChannelCount > 16)
    return WRAPPER_FAIL(
        "@zunstr_CAudioWrapper_init_InvalidIntChannelCount Invalid 'plugin-intchannel-count' "
        "attribute value.");
  groupCount = project->getAttrInt("plugin-group-count");
  if (groupCount < 1 || groupCount > 8)
    return WRAPPER_FAIL(
        "@zunstr_CAudioWrapper_init_InvalidGroupCount Invalid 'plugin-group-count' attribute "
        "value.");
  if (CError* e = acquirePluginCode()) return WRAPPER_PASS(e);
  if (CError* e = parseVersion()) return WRAPPER_PASS(e);

  const CString tail = project->getAttrString("plugin-tail");
  if (!tail.isEmpty()) {
    hasTail = 1;
    CByteBuffer utf8 = tail.trim().toUTF8();
    bool ok = false;
    const double seconds = CString::parseDouble(reinterpret_cast<const char*>(utf8.data()), &ok);
    tailSeconds = ok ? seconds : 0.4;
  } else {
    hasTail = 0;
    tailSeconds = 0.0;
  }

  CAudioParamCollector* collector = nullptr;
  CAudioVizCollector* viz = nullptr;
  if (CError* e = findChecked<CAudioEnv>(audioRoot, "plugin.audio-env", &env))
    return WRAPPER_PASS(e);
  if (CError* e =
          findChecked<CAudioParamCollector>(audioRoot, "plugin.param-collector", &collector))
    return WRAPPER_PASS(e);
  if (CError* e = findChecked<CAudioVizCollector>(audioRoot, "plugin.viz-collector", &viz))
    return WRAPPER_PASS(e);
  if (CError* e =
          findChecked<CAudioInterfaceBase>(audioRoot, "plugin.interface-base", &interfaceBase))
    return WRAPPER_PASS(e);
  if (CError* e =
          findChecked<CAudioExtParamList>(audioRoot, "plugin.ext-param-list", &extParamList))
    return WRAPPER_PASS(e);
  if (CError* e = findChecked<CAudioCCTable>(audioRoot, "plugin.cctable", &ccTable))
    return WRAPPER_PASS(e);
  if (CError* e =
          findChecked<CAudioParamRegistry>(audioRoot, "plugin.param-registry", &paramRegistry))
    return WRAPPER_PASS(e);
  processContext.collector = collector;
  processContext.vizCollector = viz;

  processContext.env = env;
  env->offline.store(offline, std::memory_order_relaxed);
  env->unrendered = 1;
  if (bufferPoolSet) {
    bufferPoolSet->reset();
    poolDelete(bufferPoolSet);
  }
  bufferPoolSet = poolNew<CAudioBufferPoolSet>();
  processContext.poolSet = bufferPoolSet;
  processContext.pool = bufferPoolSet->getPool(0);

  hostOversamplingMode = acquire("plugin.modMain.host-oversampling-mode");
  hostOffline = acquire("plugin.modMain.host-offline");
  hostLatencyChange = acquire("plugin.modMain.host-latency-change");
  hostTrackName = acquire("plugin.modMain.host-track-name");
  bypassEnable = acquire("plugin.modMain.bypass-enable");

  autoOversamplingRtMode = project->getAttrInt("auto-oversampling-rtmode");
  vizAlwaysActive = project->getAttrBool("is-viz-always-active");
  symmetricIo = project->getAttrBool("is-symmetric-io");
  useHostBpm = project->getAttrBool("use-host-bpm");
  if (useHostBpm) {
    lastHostTempo = -1.0;
    hostBpm = acquire("plugin.modMain.host-bpm");
  }
  useHostRecording = project->getAttrBool("use-host-recording");
  if (useHostRecording) {
    lastHostRecording = 0;
    hostRec = acquire("plugin.modMain.host-rec");
  }

  CAudioProcessDefBase* mainDef = nullptr;
  if (CError* e = findChecked<CAudioProcessDefBase>(audioRoot, "shared::audio.modMain", &mainDef))
    return WRAPPER_PASS(e);
  mainProcessName = CString("plugin.modMain");
  if (CError* e = mainDef->createProcess(&mainProcess, mainProcessName, &processContext, 0, 0,
                                         processContext.pool, false, false))
    return WRAPPER_PASS(e);
  CAudioProcessDefBase* outDef = nullptr;
  if (CError* e = findChecked<CAudioProcessDefBase>(audioRoot, "shared::audio.modOutput", &outDef))
    return WRAPPER_PASS(e);
  outputProcessName = CString("plugin.modOutput");
  if (CError* e = outDef->createProcess(&outputProcess, outputProcessName, &processContext, 0, 0,
                                        processContext.pool, false, false))
    return WRAPPER_PASS(e);
  modOutput = dynamic_cast<CModOutput*>(outputProcess);
  if (!modOutput)
    return WRAPPER_FAIL(
        "@zunstr_CAudioWrapper_init_InvalidOutProcessType Output process object "
        "'shared::audio.modOutput' is not of required 'CModOutput' type.");

  mainWindowSize = acquire("plugin.modMain.main-window-size");
  updateWindowSize();
  useWindowResizing = project->getAttrBool("use-window-resizing");
  if (useWindowResizing) {
    applyWindowSizeParam();
    if (winSizeListener) poolDelete(winSizeListener);
    winSizeListener = poolNew<CWinSizeParamListener>(this);
    winSizeListener->attach(collector, mainWindowSize);
  }

  useSidechain = project->getAttrBool("use-sidechain");
  if (useSidechain) {
    sidechain = acquire("plugin.modMain.io-params.sidechain");
    sidechainMute = acquire("plugin.modMain.io-params.sidechain-mute");
  }
  useRouting = project->getAttrBool("use-routing");
  if (useRouting) {
    useMidSide = project->getAttrBool("use-mid-side");
    inChannelNames = acquire("plugin.modMain.io-params.in-channel-names");
    groupNames = acquire("plugin.modMain.io-params.group-names");
    inRouting = acquire("plugin.modMain.io-params.in-routing");
    grouping = acquire("plugin.modMain.io-params.grouping");
    outRouting = acquire("plugin.modMain.io-params.out-routing");
    if (useMidSide) msPairs = acquire("plugin.modMain.io-params.ms-pairs");
  } else {
    useMidSide = 0;
  }
  useDenorm = project->getAttrBool("use-denorm");
  paramRegistry->setRoutingHook(this);

  inputLink = mainProcess->newInputLink(0, 0);
  mainProcess->addOutput(outputProcess, 0, 0);
  // Warm the pool for full chunks of every input channel.
  if (CError* e = processContext.pool->reserve(kMaxChunk * sizeof(double), 2 * kMaxInputChannels))
    CError::free(e);

  for (int32_t i = 0; i < extParamList->count(); ++i) {
    CAudioExtParam* ext = extParamList->at(i);
    ext->hostBridge = this;
    ext->hostIndex = uint32_t(i);
    if (!ext->param()) continue;
    CMap<int32_t, int32_t>& keys = hostIndexMap.findOrInsert(ext->param())->value;
    keys.findOrInsert((ext->elementIndex() << 8) | ext->group())->value = i;
  }

  {
    CSpinLockGuard guard(env->spinLock);
    inputChannelCount = 1;
    outputChannelCount = 1;
    sidechainChannelCount = 0;
    ioFormatChanged = 1;
  }
  updateOversamplingMode(false);

  lastHostTempo = -1.0;
  initOk = 1;
  CConsole::printLine("CAudioWrapper init time: %.4f s @ %.4f s", secondsSince(started),
                      secondsSince(CXMLData::startTime()));
  return nullptr;
}

CAudioParam* CAudioWrapper::acquire(const char* name) {
  return processContext.collector->acquireParam(CString(name));
}

uint32_t CAudioWrapper::getVersionNumber() const {
  return (uint32_t(versionMajor) << 16) | (uint32_t(versionMinor & 0xFF) << 8) |
         uint32_t(versionPatch & 0xFF);
}

CError* CAudioWrapper::acquirePluginCode() {
  const CString code = project->getAttrString("plugin-code");
  if (code.length() != 4)
    return WRAPPER_FAIL_1(
        "@zunstr_CAudioWrapper_acquirePluginCode_PluginCodeError Invalid plug-in code in string "
        "'%1'.",
        code);
  pluginCode = (uint32_t(code.at(0)) << 24) + (uint32_t(code.at(1)) << 16) +
               (uint32_t(code.at(2)) << 8) + uint32_t(code.at(3));
  return nullptr;
}

CError* CAudioWrapper::parseVersion() {
  const CString text = project->getAttrString("app-version");
  CStringList pieces;
  text.split(pieces, '.', true, true);
  auto invalid = [&] {
    return WRAPPER_FAIL_1(
        "@zunstr_CAudioWrapper_parseVersion_InvalidVersion Invalid version specification in "
        "string '%1'.",
        text);
  };
  if (pieces.count() < 2 || pieces.count() > 3) return invalid();
  int32_t parts[3] = {0, 0, 0};
  for (int32_t i = 0; i < pieces.count(); ++i) {
    parts[i] = pieces.at(i).toInt(-1);
    if (parts[i] < 0) return invalid();
  }
  versionMajor = parts[0];
  versionMinor = parts[1];
  versionPatch = pieces.count() == 3 ? parts[2] : 0;
  return nullptr;
}

void CAudioWrapper::postInit() {
  if (!initOk) return;
  interfaceBase->setDataProvider(this);
  programChangeListener.attach(paramRegistry, nullptr);
  processContext.collector->bindParams();
  activate();
  deactivate();
  initialised.store(1);
}

CObject* CAudioWrapper::getBaseConnector() {
  if (!interfaceBase) return nullptr;
  const CString& path = interfaceBase->getAttrString("base-connector");
  return path.isEmpty() ? nullptr : interfaceBase->findObject(path);
}

// --- Activation --------------------------------------------------------------------------------

void CAudioWrapper::activate() {
  if (!initOk) return;
  CDenormalGuard denormals;
  CRenderSection section(&renderMutex);
  {
    CSpinLockGuard guard(env->spinLock);
    if (env->active) return;
    env->active = 1;
  }
  interfaceBase->sendStartViz(kParamAllClients);
  if (!vizAlwaysActive) interfaceBase->sendClearClient();
  processSilentFrame();
}

void CAudioWrapper::applyBeforeAudio() {
  // Offline the first block builds what it changes itself. Once audio plays, or on the
  // render thread, nothing is done here (no lock is taken): the next block takes the change.
  if (!initOk || env->offline.load(std::memory_order_relaxed) || !env->unrendered ||
      onRenderThread() ||
      beforeAudioBatches.load(std::memory_order_relaxed) > 0)
    return;
  CDenormalGuard denormals;
  CRenderSection section(&renderMutex);
  {
    CSpinLockGuard guard(env->spinLock);
    if (!env->active) return;
  }
  // Only until the first block after a start or a reset: once audio plays, changes reach
  // the graph in the block and fade or are built as it plays.
  if (!env->unrendered) return;
  processSilentFrame();
}

CAudioWrapper::CBeforeAudioBatch::CBeforeAudioBatch(CAudioWrapper& wrapper) : m_wrapper(wrapper) {
  m_wrapper.beforeAudioBatches.fetch_add(1, std::memory_order_relaxed);
}

CAudioWrapper::CBeforeAudioBatch::~CBeforeAudioBatch() {
  if (m_wrapper.beforeAudioBatches.fetch_sub(1, std::memory_order_relaxed) == 1)
    m_wrapper.applyBeforeAudio();
}

void CAudioWrapper::deactivate() {
  if (!initOk) return;
  CDenormalGuard denormals;
  CRenderSection section(&renderMutex);
  {
    CSpinLockGuard guard(env->spinLock);
    if (!env->active) return;
    env->active = 0;
  }
  processSilentFrame();
  mainProcess->reset();
  outputProcess->reset();
  env->unrendered = 1;
  if (!vizAlwaysActive) interfaceBase->sendStopViz(kParamAllClients);
  processContext.vizCollector->clearData();
  if (vizAlwaysActive) interfaceBase->sendClearClient();
}

// --- Data provider --------------------------------------------------------------------------

int32_t CAudioWrapper::getInternalChannelCount() {
  return internalChannelCount;
}

int32_t CAudioWrapper::getGroupCount() {
  return groupCount;
}

int32_t CAudioWrapper::getInputChannelCount() {
  if (!env) return inputChannelCount;
  CSpinLockGuard guard(env->spinLock);
  return inputChannelCount;
}

int32_t CAudioWrapper::getOutputChannelCount() {
  if (!env) return outputChannelCount;
  CSpinLockGuard guard(env->spinLock);
  return outputChannelCount;
}

int32_t CAudioWrapper::getSidechainChannelCount() {
  if (!env) return sidechainChannelCount;
  CSpinLockGuard guard(env->spinLock);
  return sidechainChannelCount;
}

double CAudioWrapper::getSampleRate() {
  if (!env) return 44100.0;
  CSpinLockGuard guard(env->spinLock);
  return env->sampleRate;
}

}  // namespace zun
