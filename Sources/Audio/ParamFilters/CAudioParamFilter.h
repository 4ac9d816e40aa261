#pragma once

// Parameter filters: derived parameters computed from source parameters on every change
// of a source (bypass of the group solo, mid/side and oversampling stages, and the
// automatic detection delay and contour of the transient shaper). A definition in the
// shared description names sources and destinations; the process graph makes one filter
// from it, initialises it with the resolved names and attaches it with update.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CAudioParam.h"
#include "CAudioParamDeferred.h"
#include "CObject.h"
#include "CStringList.h"

namespace zun {

class CAudioParamCollector;
class CAudioParamFilter;

class CAudioParamFilterDef : public CObject {
public:
  CError* init() override;
  // A new, empty filter of this definition's kind; the caller owns it.
  virtual CAudioParamFilter* createFilter() = 0;
  const CStringList& sources() const { return m_sources; }
  const CStringList& destinations() const { return m_destinations; }

private:
  CStringList m_sources;
  CStringList m_destinations;
};

class CAudioParamFilterBypassGroupSoloDef : public CAudioParamFilterDef {
public:
  static CObject* create();
  CAudioParamFilter* createFilter() override;
};
class CAudioParamFilterBypassMSDef : public CAudioParamFilterDef {
public:
  static CObject* create();
  CAudioParamFilter* createFilter() override;
};
class CAudioParamFilterBypassOSDef : public CAudioParamFilterDef {
public:
  static CObject* create();
  CAudioParamFilter* createFilter() override;
};
class CAudioParamFilterQWDef : public CAudioParamFilterDef {
public:
  static CObject* create();
  CAudioParamFilter* createFilter() override;
};

// One source or destination while a filter runs.
struct CAudioParamFilterEntry {
  CAudioParam* param;
  const CAudioParamInfo* info;
  const CAudioParamStorage* values;

  // The value of element e of group g by the filters' reading rule, f without format.
  double read(int32_t g, int32_t e, double f) const;
};

class CAudioParamFilter : public CCheckedObject, private CAudioParamDeferredTask {
public:
  CAudioParamFilter();
  ~CAudioParamFilter() override;
  CAudioParamFilter(const CAudioParamFilter&) = delete;
  CAudioParamFilter& operator=(const CAudioParamFilter&) = delete;

  virtual CError* init(CAudioParamFilterDef* def, CAudioParamCollector* collector,
                       const CStringList& sources, const CStringList& destinations);
  virtual int32_t getSrcCount() const = 0;
  virtual int32_t getDstCount() const = 0;
  // Attaches to the sources and computes the destinations from their current values.
  void update();
  // Runs the filter for one change of one source. The caller lock, when given, is the
  // lock under which that source was changed; every other source and destination is
  // locked here, so call it only where no lock order can be broken (update, or with no
  // parameter lock held).
  void run(CAudioParamLock* callerLock, const CAudioParamChange& change,
           CAudioParamChangeContext* context);
  // A source parameter reports a change (from inside its lock): the group is queued and
  // run once the collector's last parameter lock is released, so no two parameter locks
  // are ever taken against each other's order.
  void sourceChanged(CAudioParamLock* callerLock, const CAudioParamChange& change,
                     CAudioParamChangeContext* context);

  bool isAttached() const { return m_attached; }
  const CArray<CAudioParam*, 8>& sourceParams() const { return m_sources; }
  const CArray<CAudioParam*, 8>& destinationParams() const { return m_destinations; }

protected:
  virtual void compute(const CAudioParamFilterEntry* src, const CAudioParamFilterEntry* dst,
                       const CAudioParamChange& change, CAudioParamChangeContext* context);
  virtual int32_t computeElement(const CAudioParamFilterEntry* src, int32_t group, int32_t element,
                                 double* out);
  // Writes one value to a destination: {group, first 0, count 1, truncate}.
  void writeDestination(const CAudioParamFilterEntry& dst, uint32_t group, double value,
                        const CAudioParamChange& trigger, CAudioParamChangeContext* context);
  CAudioParamFilterDef* definition() const { return m_def; }

private:
  void runDeferred() override;
  void runGroup(uint32_t group, const void* sender);

  bool m_attached = false;
  CAudioParamFilterDef* m_def = nullptr;
  CAudioParamCollector* m_collector = nullptr;
  CArray<CAudioParam*, 8> m_sources;
  CArray<CAudioParam*, 8> m_destinations;
  CAudioParamDeferred* m_deferred = nullptr;
  pthread_mutex_t m_pendingLock;
  CArray<uint32_t, 8> m_pendingGroups;
  const void* m_pendingSender = nullptr;
};

class CAudioParamFilterBypassGroupSolo : public CAudioParamFilter {
public:
  int32_t getSrcCount() const override { return 1; }
  int32_t getDstCount() const override { return 1; }

protected:
  void compute(const CAudioParamFilterEntry* src, const CAudioParamFilterEntry* dst,
               const CAudioParamChange& change, CAudioParamChangeContext* context) override;
};

class CAudioParamFilterBypassMS : public CAudioParamFilter {
public:
  int32_t getSrcCount() const override { return 1; }
  int32_t getDstCount() const override { return 1; }

protected:
  void compute(const CAudioParamFilterEntry* src, const CAudioParamFilterEntry* dst,
               const CAudioParamChange& change, CAudioParamChangeContext* context) override;
};

class CAudioParamFilterBypassOS : public CAudioParamFilter {
public:
  int32_t getSrcCount() const override { return 2; }
  int32_t getDstCount() const override { return 1; }
  // 1.0 when oversampling is bypassed for oversampling state a and host mode b.
  static double bypassValue(int64_t a, int64_t b);

protected:
  void compute(const CAudioParamFilterEntry* src, const CAudioParamFilterEntry* dst,
               const CAudioParamChange& change, CAudioParamChangeContext* context) override;
};

class CAudioParamFilterQW : public CAudioParamFilter {
public:
  CError* init(CAudioParamFilterDef* def, CAudioParamCollector* collector,
               const CStringList& sources, const CStringList& destinations) override;
  int32_t getSrcCount() const override { return 9; }
  int32_t getDstCount() const override { return 2; }
  double maxGain() const { return m_maxGain; }

protected:
  int32_t computeElement(const CAudioParamFilterEntry* src, int32_t group, int32_t element,
                         double* out) override;

private:
  double m_maxGain = 0.0;
};

}  // namespace zun
