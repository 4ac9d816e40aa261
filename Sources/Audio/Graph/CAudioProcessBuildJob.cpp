#include "CAudioProcessBuildJob.h"

#include "CAudioBuffer.h"
#include "CAudioParamCollector.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
__attribute__((tls_model("initial-exec"))) thread_local const CAudioProcessBuildJob* t_current =
    nullptr;
}  // namespace

const CAudioProcessBuildJob* CAudioProcessBuildJob::current() {
  return t_current;
}

CAudioProcessBuildJob::CBuilding::CBuilding(const CAudioProcessBuildJob* job)
    : m_previous(t_current) {
  t_current = job;
  if (job) job->m_read.clear();
}

CAudioProcessBuildJob::CBuilding::~CBuilding() {
  t_current = m_previous;
}

bool CAudioProcessBuildJob::recall(const void* param, uint32_t group, uint32_t element,
                                   double* value) const {
  for (const CReadValue& r : m_read)
    if (r.param == param && r.group == group && r.element == element) {
      *value = r.value;
      return true;
    }
  return false;
}

void CAudioProcessBuildJob::remember(const void* param, uint32_t group, uint32_t element,
                                     double value) const {
  m_read.add(CReadValue{param, group, element, value});
}

CAudioProcessBuildJob::~CAudioProcessBuildJob() {
  destroyRetired();
}

void CAudioProcessBuildJob::setOwner(const CAudioProcessBase& owner) {
  fullName = owner.fullName();
  context = owner.context();
  group = owner.groupIndex();
  element = owner.elementIndex();
  pool = owner.pool();
}

void CAudioProcessBuildJob::destroyRetired() {
  // Their links among themselves go first: a process may still feed another one retired.
  for (CAudioProcessBase* p : retired) p->disconnectAll();
  for (int32_t i = retired.count() - 1; i >= 0; --i) poolDelete(retired[i]);
  retired.clear();
}

void CAudioProcessBuildJob::markBuilt() {
  CAudioProcessBase::reserveBlocks(pool, CAudioProcessBase::kDelayBlockFrames,
                                   CAudioProcessBase::kDelayReserveBlocks);
  CAudioProcessBase::reserveBlocks(pool, frames, reserveCount, reserveDoublings,
                                   stageReserveCount);
  CAudioParamCollector* collector = context ? context->collector : nullptr;
  readySerial = collector ? collector->pendingSerial() : 0;
}

bool CAudioProcessBuildJob::ready() const {
  if (state.load(std::memory_order_acquire) != kDone) return false;
  const CAudioParamCollector* collector = context ? context->collector : nullptr;
  return !collector || collector->pendingSerial() > readySerial;
}

bool CAudioProcessBuildJob::take(uint8_t* retry) {
  if (state.load(std::memory_order_acquire) != kDone) return false;
  if (!ready()) {
    *retry = 1;
    return false;
  }
  state.store(kIdle, std::memory_order_relaxed);
  return true;
}

CAudioProcessBase* CAudioProcessBuildJob::make(CAudioProcessDefBase* definition,
                                               const CString& name, CAudioProcessContext* context,
                                               int32_t group, int32_t element,
                                               CAudioBufferPool* pool, bool inStack) {
  CAudioProcessBase* p = nullptr;
  if (CError* e =
          definition->createProcess(&p, name, context, group, element, pool, inStack, false)) {
    CError::log(e);
    CError::free(e);
    poolDelete(p);
    return nullptr;
  }
  return p;
}

}  // namespace zun
