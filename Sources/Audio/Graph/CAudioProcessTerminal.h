#pragma once

// Terminal processes: the leaves of the graph that run DSP units (`CAudioModule`, see
// CAudioModule.h) over the channels of their first input port, hand the units' output
// blocks to their output links, and replace a unit by a freshly configured one with a
// raised-cosine crossfade when a parameter marked for smooth update changes.
//
// A module type is a triplet, for example for "audio:modAbs":
//
//   class CModAbsModule : public CAudioModule { void process() override; ... };
//   using CModAbs = CAudioProcessTerminal<CModAbsModule>;
//   class CModAbsDef : public CAudioProcessDefBase {
//   public:
//     static CObject* create() { return poolNew<CModAbsDef>(); }
//     CAudioProcessBase* newProcess() override { return poolNew<CModAbs>(); }
//   };
//
// and a type-table row {"audio:modAbs", &CModAbsDef::create, &CObject::registerHandlers}.
// Modules read further definition attributes through `owner->definition()`.

#include <cstdint>
#include <cstring>
#include <new>

#include "CArray.h"
#include "CAudioModule.h"
#include "CAudioProcessBase.h"
#include "CZunMemAllocator.h"

namespace zun {

class CAudioParamAllocDef;

struct CAudioModuleRampState {
  double c;
  double previous;
  double factor;  // 2 cos(pi / N)
};

struct CAudioModuleUnit {
  CAudioModule* current = nullptr;
  CAudioModule* previous = nullptr;
  uint8_t crossfadeActive = 0;
  uint8_t timerElapsed = 0;
  uint8_t restartRequested = 0;
  int32_t delayFrames = 0;
  int32_t rampFrames = 0;
  CArray<CAudioModuleRampState, 2> ramps;
};

struct CAudioModuleParamSlot {
  int32_t index;
  uint32_t mask;
  uint8_t smooth;
  uint8_t allGroups;
  const CAudioParamStorage* storage;
};

class CAudioProcessTerminalBase : public CAudioProcessBase {
public:
  CAudioProcessTerminalBase() { reserveTimers(); }
  ~CAudioProcessTerminalBase() override;

  CError* init() override;
  void reset() override;
  void update() override;
  void process() override;
  virtual CAudioModule* newModule() = 0;
  // Makes sure the pool class newModule draws from has made its memory (a builder then
  // keeps free blocks of it ahead for the render thread).
  virtual void warmModuleClass() {}

  // Runs n terminals as one: all their inputs are prepared, their modules run as one list
  // (so neighbouring modules of one type across the terminals may pair in processWith),
  // then each routes its outputs and releases its inputs. No terminal may feed another.
  static void processTogether(CAudioProcessTerminalBase* const* terminals, int32_t n);
  // Runs the terminals of a step and, where they can, those of the next step (next, m) with
  // them as a chain: when the step's modules lead one (CAudioModule::leadChain), no crossfade
  // mixes into their outputs and the next terminals take their inputs as routed (no plan to
  // rebuild, no alignment delay, sum or forward), the step's outputs are made and routed, the
  // next terminals prepare their inputs and the step's modules run both steps' modules that
  // they can in one call (the followers a leveller follower feeds, in one loop). Returns how
  // many steps it ran: 2, or 1 where it ran the step alone (the caller runs the next).
  // between(context), when given, runs in a chain once the step's outputs are routed and
  // before the next terminals prepare their inputs (processes that hand those inputs on).
  static int32_t processChainTogether(CAudioProcessTerminalBase* const* terminals, int32_t n,
                                      CAudioProcessTerminalBase* const* next, int32_t m,
                                      void (*between)(void*) = nullptr,
                                      void* context = nullptr);

  // Stores the bound storage of parameter index at *storageOut (left alone, with a console
  // line, when the definition has no parameter-alloc of that index).
  void regModuleParam(int32_t index, const CAudioParamStorage** storageOut);
  // For a module reading a further port: n channel pointers of port portId matching the
  // reference channels (see the module interface notes).
  void findPortChannels(CAudioChannel* const** out, CAudioChannel* const* const* reference,
                        int32_t n, uint32_t portId);

  int32_t unitCount() const { return m_units.count(); }
  CAudioModuleUnit* unit(int32_t i) const { return m_units[i]; }
  int32_t moduleCount() const { return m_moduleList.count(); }
  int32_t spareCount() const { return m_spares.count(); }
  int32_t crossfadeSamples() const { return m_crossfadeSamples; }
  int32_t pendingCrossfades() const { return m_pending.count(); }
  int32_t highestParamIndex() const { return m_highestParam; }
  void setOutputFormatChanged() { m_outputFormatChanged = 1; }
  // Every unit takes a freshly configured module and fades over to it, as after a change of
  // a smooth parameter (a terminal whose modules read more than their parameters). Update
  // pass only, before the terminal's own update.
  void fadeEveryUnit();

private:
  // Prepares the terminals' inputs and lists their modules in list (at most max); false where
  // they do not fit.
  static bool prepareTogether(CAudioProcessTerminalBase* const* terminals, int32_t n,
                              CAudioModule** list, int32_t max, int32_t& count);
  // Runs the prepared terminals' modules (the list where they fitted in it), then routes their
  // outputs and releases their inputs.
  static void runPrepared(CAudioProcessTerminalBase* const* terminals, int32_t n,
                          CAudioModule* const* list, int32_t count, bool fits);
  // Takes its inputs as routed: nothing in prepareInputs reads or replaces their blocks.
  bool takesInputsAsRouted() const;
  void rebuildUnits();
  // A spare module, else a fresh one (makeModule: made, bound and prepared).
  CAudioModule* acquireModule();
  CAudioModule* makeModule();
  void retire(CAudioModule* module);
  // Replaces the unit's module by a freshly configured one; with ramp, fades over to it
  // (true: a crossfade runs), else it takes over at once.
  bool startCrossfade(CAudioModuleUnit* unit, bool ramp);
  void finishCrossfade(CAudioModuleUnit* unit);
  // Fades every unit whose module changed (a running crossfade restarts after it ends).
  void fadeChangedUnits();
  void crossfadeOutput(CAudioModuleUnit* unit);
  void announceFormat();
  // Announces a changed output format and rebuilds the flat output and module lists where
  // they changed.
  void applyListChanges();
  void rebuildOutputList();
  void rebuildModuleList();
  void routeOutputs();
  void finishOutputs();
  void markModule(CAudioModule* m, int32_t index);

  uint8_t m_outputFormatChanged = 0;
  uint8_t m_outputListChanged = 0;
  uint8_t m_moduleListChanged = 0;
  CAudioModuleOutput* m_flatOutputs[kAudioMaxLinkChannels] = {};
  int32_t m_flatCount = 0;
  CArray<CAudioModuleUnit*, 16> m_units;
  CArray<CAudioModule*, 16> m_moduleList;
  CArray<CAudioModule*, 8> m_spares;
  CArray<CAudioModuleUnit*, 4> m_pending;
  int32_t m_crossfadeSamples = 0;
  double m_crossfadeSeconds = 0.0001;
  int32_t m_highestParam = -1;
  CArray<CAudioModuleParamSlot, 8> m_slots;
};

template <typename T>
class CAudioProcessTerminal : public CAudioProcessTerminalBase {
public:
  // A zero-filled block with a T in it.
  CAudioModule* newModule() override {
    void* block = CZunMemAllocator::alloc(sizeof(T));
    std::memset(block, 0, sizeof(T));
    return new (block) T();
  }
  // A module type whose init allocates records of its own names them in T::warmClasses().
  void warmModuleClass() override {
    CZunMemAllocator::free(CZunMemAllocator::alloc(sizeof(T)));
    if constexpr (requires { T::warmClasses(); }) T::warmClasses();
  }
};

}  // namespace zun
