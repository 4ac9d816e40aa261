#pragma once

// The base of every run-time audio process: numbered input ports holding the links that
// sources write into, recorded output connections, child processes that stand in for a
// composite's output, the per-block input preparation (latency alignment, combination of
// channels that arrive more than once, forwarding of ports) and the binding of
// parameters through change slots.
//
// Sources push, destinations never pull: before a process runs, its sources have put one
// block per channel into the links of its ports. Its `process` starts with
// `prepareInputs` and ends with `releaseInputs`.

#include <cstdint>

#include "CArray.h"
#include "CAudioBuffer.h"
#include "CAudioProcessContext.h"
#include "CAudioProcessLink.h"
#include "CAudioSignalCombiner.h"
#include "CCheckedObject.h"
#include "CDSPModDelay.h"
#include "CError.h"
#include "CString.h"
#include "CStringList.h"

namespace zun {

class CAudioParamStorage;
struct CAudioParamChangeSlot;
class CAudioProcessDefBase;
class CAudioParamAllocDef;
class CAudioParamFilter;
class CAudioParamFilterDef;
struct CAudioProcessBuildJob;
class CAudioProcessTerminalBase;

// A link channel that must be delayed to the process's input latency.
struct CAudioDelayRecord {
  uint32_t slot = 0;
  uint32_t group = 0;
  CAudioLinkChannel* channel = nullptr;
  CDSPModDelay delay;
};

// A recorded output connection.
struct CAudioProcessOutput {
  CAudioProcessBase* destination;
  uint32_t destinationPort;
  uint32_t bus;
};

// A timed flag: after `remaining` seconds of processed audio *flag becomes 1.
struct CAudioTimer {
  double remaining;
  uint8_t* flag;
  CAudioTimer* next;
};

// How several links into one port combine ("input-combo-mode").
enum CAudioComboMode : int32_t { kComboSum = 0, kComboAverage = 1, kComboMaximum = 2 };

class CAudioProcessBase : public CCheckedObject {
public:
  CAudioProcessBase();
  virtual ~CAudioProcessBase();
  CAudioProcessBase(const CAudioProcessBase&) = delete;
  CAudioProcessBase& operator=(const CAudioProcessBase&) = delete;

  // Frames of each pooled block of a latency-alignment delay line, and the blocks of that
  // size a build leaves free in the pool: a new structure whose inputs arrive with different
  // latencies (an oversampled path beside a dry one) starts its delay lines in its first block.
  static constexpr uint32_t kDelayBlockFrames = 1024;
  static constexpr int32_t kDelayReserveBlocks = 32;

  // --- Virtual interface ---------------------------------------------------------------
  virtual CError* init() { return nullptr; }
  // Resets every latency-alignment delay.
  virtual void reset();
  virtual void update() {}
  virtual void process() {}
  // Removes the recorded outputs, forgets the children and removes every port forward.
  virtual void disconnectAll();
  virtual void bindParams() {}
  // Hands its inputs on and, where the rest of its block is one terminal's run, returns that
  // terminal for the caller to run (perhaps beside others, see
  // CAudioProcessTerminalBase::processTogether); otherwise runs its whole block itself and
  // returns null.
  virtual CAudioProcessTerminalBase* openSoleTerminal() {
    process();
    return nullptr;
  }
  // The terminal openSoleTerminal would return, without handing anything on or running
  // anything; null where it would run its block itself.
  virtual CAudioProcessTerminalBase* soleTerminal() const { return nullptr; }
  // True where the output must stay continuous while the latency before an input rises from
  // or falls to that of the others: once it has played, its alignment of that input glides
  // in and out as it glides between two delays (elsewhere it starts and ends at once).
  virtual bool glidesAlignment() const { return false; }
  // True while a gliding process keeps its alignment delays where they are although the
  // latencies before its inputs change (it moves them once, with realignDelays, when they
  // have stopped changing).
  virtual bool holdsAlignment() const { return false; }
  // True where a process kept its structure at a change that asks for another one it would
  // have to make on the render thread (other bands at another rate): the process switch
  // that holds it has it rebuilt by the builder.
  virtual bool outgrown() const { return false; }

  // The instance renders the host's audio: it has rendered a block since it started or was
  // reset. Before that, changes take effect without the fades that smooth sounding audio.
  bool audioPlaying() const;
  // A change of the graph's rate goes through the instance's fader (CAudioRateFade): while
  // audio plays, and before the first block of a real-time render too (a host may insert the
  // effect, load a state or reset while its transport runs, and the old structure would
  // play until the new one is built). Offline, builds complete in the block that asks, so
  // nothing is faded before the first block.
  bool fadesRateChanges() const;
  // Asks the instance's fader for the dry output in this pass where a change of rate goes
  // through it; false where it does not.
  bool askRateFade();

  // --- Ports and links -----------------------------------------------------------------
  CAudioProcessPort* getPort(uint32_t id);
  CAudioProcessPort* findPort(uint32_t id) const;
  CAudioProcessPort* port0() const { return m_port0; }
  const CArray<CAudioProcessPort*, 4>& ports() const { return m_ports; }
  // A new link into port portId of this (destination) process.
  CAudioProcessLink* newInputLink(uint32_t portId, uint32_t bus);
  // Records an output and makes the connection (a leaf makes a link in the destination,
  // a childless composite forwards its port 0, a composite lets its children connect).
  // A leaf refuses (and logs) an output beyond kAudioMaxOutputLinks.
  void addOutput(CAudioProcessBase* destination, uint32_t destinationPort, uint32_t bus);
  void removeOutput(CAudioProcessBase* destination, uint32_t destinationPort, uint32_t bus);
  void connectPort(uint32_t portId, CAudioProcessBase* destination, uint32_t destinationPort);
  void disconnectPort(uint32_t portId, CAudioProcessBase* destination, uint32_t destinationPort);
  void addChild(CAudioProcessBase* child);
  void removeChild(CAudioProcessBase* child);
  void updateInputList();
  void updateOutputList();
  CAudioChannel** findPortChannel(uint32_t portId, uint32_t slot, uint32_t group);

  // --- Per block -----------------------------------------------------------------------
  void prepareInputs();
  void releaseInputs();
  // For a process that does not run: releases what its inputs hold and forgets it.
  void dropInputs();

  // --- Parameter binding ---------------------------------------------------------------
  // Binds the parameter of the definition's parameter-alloc with that index; nothing when
  // there is none.
  void bindParam(int32_t index, const CAudioParamStorage** valueOut, uint32_t* maskOut);
  void bindParamAlloc(const CAudioParamAllocDef* alloc, const CAudioParamStorage** valueOut,
                      uint32_t* maskOut);
  void bindNamedParam(const CString& name, const CAudioParamStorage** valueOut, uint32_t* maskOut,
                      bool allGroups, bool allElements);
  // Storage of a parameter that does not exist: no values. One per process, made by the
  // component's start-up (or else on first use) and released at its unload.
  static const CAudioParamStorage* emptyStorage();
  static void makeEmptyStorage();
  static void releaseEmptyStorage();
  static bool hasEmptyStorage();
  // Off the render thread: the value the parameter of the parameter-alloc with that index
  // holds now for this process's group and element (read under its lock, not from the
  // render copy), as readParamValue reads it; fallback when there is none. Within a build,
  // the value the build's processes read first (CAudioProcessBuildJob::recall).
  double currentParamValue(int32_t index, uint32_t group, uint32_t element, double fallback);

  // --- Timers --------------------------------------------------------------------------
  void addTimer(double seconds, uint8_t* flag);
  // Makes a chunk of timers when none is free: a process that starts crossfades on the
  // render thread calls it where it is made, so its first timers take no memory there.
  void reserveTimers();
  void clearTimers();
  bool hasTimers() const { return m_timerHead != nullptr; }

  // --- Identity and state --------------------------------------------------------------
  bool isLeaf() const { return m_isLeaf != 0; }
  const CString& fullName() const { return m_fullName; }
  CAudioProcessDefBase* definition() const { return m_definition; }
  CAudioProcessContext* context() const { return m_context; }
  CAudioBufferPool* pool() const { return m_pool; }
  CAudioBufferPoolSet* poolSet() const { return m_poolSet; }
  int32_t groupIndex() const { return m_groupIndex; }
  uint32_t elementIndex() const { return m_elementIndex; }
  double inputSampleRate() const { return m_inputSampleRate; }
  int32_t inputLatency() const { return m_inputLatency; }
  uint32_t frames() const { return m_frames; }
  // The frames of this process's largest block at the host's largest chunk (blockFrames of
  // the environment at this process's rate), for what is made ahead of use; the frames of
  // the last block where the host gave no size.
  uint32_t planFrames() const;
  // --- Blocks made ahead of a build ------------------------------------------------------
  // Off the render thread, so that the render thread takes a new structure's blocks from the
  // pool rather than the system: count blocks of (frames << doublings) samples, and
  // stageCount of each length in between (frames << 1 up to half the top: the stages of a
  // rate changer). Nothing while frames is 0 (not known yet) or there is no pool.
  static void reserveBlocks(CAudioBufferPool* pool, uint32_t frames, int32_t count,
                            int32_t doublings = 0, int32_t stageCount = 0);
  // The same in this process's pool at its block at the host's largest chunk (planFrames):
  // where a structure was made in place, or before a reset's next block.
  void reserveBlocksAhead(int32_t count, int32_t doublings = 0, int32_t stageCount = 0) const;
  // The same for a build the process posts: the builder leaves the blocks once it built.
  void planBuildReserve(CAudioProcessBuildJob& job, int32_t count, int32_t doublings = 0,
                        int32_t stageCount = 0) const;
  // The pass running now builds in place: the one-frame pass of a start, a reset or a
  // setting given before audio, off the render thread.
  bool buildsInPlace() const;
  bool planRebuilt() const { return m_planRebuilt != 0; }
  uint32_t changeCounter() const { return m_changeCounter; }
  const CArray<CAudioProcessBase*, 4>& children() const { return m_children; }
  const CArray<CAudioProcessOutput, 4>& outputs() const { return m_outputs; }
  CAudioProcessLink* outputLink(int32_t i) const { return m_outputLinks[i]; }
  int32_t outputLinkCount() const { return m_outputs.count(); }
  double outputSampleRate() const { return m_outputSampleRate; }
  const CAudioChannelDesc* outputFormat() const { return m_outputFormat; }
  uint32_t outputChannelCount() const { return m_outputChannelCount; }
  const CArray<CAudioDelayRecord*, 8>& delayList() const { return m_delayList; }
  void setUpdatePending() { m_updatePending = 1; }
  int32_t comboMode() const;

  // Set by the creator before init.
  void setIdentity(const CString& fullName, CAudioProcessDefBase* definition,
                   CAudioProcessContext* context, int32_t group, uint32_t element);
  void setPools(CAudioBufferPoolSet* set, CAudioBufferPool* pool) {
    m_poolSet = set;
    m_pool = pool;
  }
  // Remap names this process entered; their uses end with it.
  void addRegisteredRemap(const CString& name) { m_remapNames.add(name); }
  // Makes a parameter filter of the definition, its names resolved against the full name
  // followed by prefix, attaches it and keeps it for the life of the process.
  CError* addParamFilter(CAudioParamFilterDef* def, const CString& prefix);
  const CPtrList<CAudioParamFilter>& paramFilters() const { return m_paramFilters; }
  // A console line "message // full name" (just the message without a name).
  void logProcessLine(const char* message) const;

protected:
  // Destroys link (owned by destination's port portId) and replans the destination.
  static void removeInputLink(CAudioProcessBase* destination, CAudioProcessLink* link);
  bool rebuildInputPlan();
  void rebuildDelayRecords(bool makeNew);
  // Moves every alignment delay, with its glide, to what the input latencies ask now.
  void realignDelays();
  // From now on until the next reset, an input beside the first port keeps its alignment
  // delay line where the line's delay is 0 too (the dry signal of a fader runs through it),
  // so that a glide to a later latency reads the history the line has written since.
  void keepZeroDelayLines();
  // The length of an alignment delay's glide, in frames at the input rate.
  int32_t alignCrossfadeFrames() const;
  void runUpdatePass();
  void combineJobs();

  uint8_t m_isLeaf = 1;
  CAudioBufferPoolSet* m_poolSet = nullptr;
  CAudioBufferPool* m_pool = nullptr;
  CString m_fullName;
  CAudioProcessDefBase* m_definition = nullptr;
  CAudioProcessContext* m_context = nullptr;
  int32_t m_groupIndex = 0;
  uint32_t m_elementIndex = 0;
  CArray<CAudioProcessPort*, 4> m_ports;  // owned
  CAudioProcessPort* m_port0 = nullptr;
  double m_inputSampleRate = 1.0;
  int32_t m_inputLatency = 0;
  uint8_t m_planRebuilt = 0;
  uint8_t m_played = 0;  // a block has passed prepareInputs
  uint8_t m_keepsZeroDelayLines = 0;  // keepZeroDelayLines, until a reset
  uint32_t m_frames = 0;
  CArray<CAudioProcessBase*, 4> m_children;
  CAudioProcessLink* m_outputLinks[kAudioMaxOutputLinks] = {};
  CArray<CAudioProcessOutput, 4> m_outputs;
  double m_outputSampleRate = 44100.0;
  CAudioChannelDesc m_outputFormat[kAudioMaxLinkChannels] = {};
  uint32_t m_outputChannelCount = 0;
  uint32_t m_changeCounter = 1;
  CArray<CAudioProcessLink*, 8> m_inputList;
  CArray<CAudioChannel*, 8> m_sourceStack;
  CAudioPortChannel* m_combineJobs = nullptr;
  struct CForward {
    CAudioProcessLink* link;
    CAudioProcessPort* port;
  };
  CArray<CForward, 4> m_forwardList;
  CArray<CAudioDelayRecord*, 8> m_delayList;
  CAudioParamChangeSlot* m_changeSlots = nullptr;
  CStringList m_remapNames;
  CPtrList<CAudioParamFilter> m_paramFilters;  // owned
  uint8_t m_forceAllChanged = 0;
  uint8_t m_updatePending = 0;
  CAudioTimer* m_freeTimers = nullptr;
  CAudioTimer* m_timerHead = nullptr;
  CAudioTimer* m_timerTail = nullptr;
  CArray<CAudioTimer*, 2> m_timerChunks;
  CArray<uint32_t*, 4> m_localMasks;
  CAudioSignalCombiner m_combiner;
};

}  // namespace zun
