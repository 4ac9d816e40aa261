// Host parameters given on the render thread (automation ahead of a block): setting one
// takes its lock and its listeners', runs its filters and may build a structure before the
// first block, none of which the render thread may do. The value is left in a slot of the
// host parameter and set on the builder's thread; the change then reaches the audio as any
// change made while audio plays (the block after it is set; it fades or is built there).

#include <pthread.h>

#include <atomic>

#include "CAudioBuilder.h"
#include "CAudioExtParam.h"
#include "CAudioWrapperAU.h"
#include "CZunMemAllocator.h"

namespace zun {

struct CAudioWrapperAUHandOver final : CAudioBuildJob {
  struct CSlot {
    std::atomic<float> value{0.0f};
    std::atomic<uint8_t> waiting{0};
  };

  CAudioWrapperAU* owner = nullptr;
  CSlot* slots = nullptr;
  int32_t count = 0;
  // Some slot waits: set before the job is posted, cleared by the build before it looks.
  std::atomic<uint8_t> any{0};
  // Held while values are set, by the builder or by a host call that settles them (never by
  // the render thread): a value the builder took is set before such a call goes on.
  pthread_mutex_t setting;

  CAudioWrapperAUHandOver() { pthread_mutex_init(&setting, nullptr); }
  ~CAudioWrapperAUHandOver() override {
    for (int32_t i = 0; i < count; ++i) slots[i].~CSlot();
    CZunMemAllocator::free(slots);
    pthread_mutex_destroy(&setting);
  }
  bool isStructural() const override { return false; }
  void build() override {
    pthread_mutex_lock(&setting);
    any.store(0, std::memory_order_seq_cst);
    for (int32_t i = 0; i < count; ++i)
      if (slots[i].waiting.exchange(0, std::memory_order_acq_rel))
        owner->setHostParamNow(uint32_t(i), slots[i].value.load(std::memory_order_acquire));
    pthread_mutex_unlock(&setting);
  }
};

void CAudioWrapperAU::startHandOver() {
  const int32_t n = hostParamCount();
  if (m_handOver || n <= 0) return;
  auto* job = poolNew<CAudioWrapperAUHandOver>();
  job->owner = this;
  job->slots = static_cast<CAudioWrapperAUHandOver::CSlot*>(
      CZunMemAllocator::alloc(sizeof(CAudioWrapperAUHandOver::CSlot) * size_t(n)));
  for (int32_t i = 0; i < n; ++i) new (&job->slots[i]) CAudioWrapperAUHandOver::CSlot();
  job->count = n;
  m_handOver = job;
}

void CAudioWrapperAU::endHandOver() {
  if (!m_handOver) return;
  // A posted job ends while the parameters it sets still exist.
  CAudioBuilder::waitSharedIdle();
  poolDelete(m_handOver);
  m_handOver = nullptr;
}

bool CAudioWrapperAU::handOverHostParam(uint32_t index, float value) {
  CAudioWrapperAUHandOver* job = m_handOver;
  CAudioBuilder* builder = job ? CAudioBuilder::forOwner(getEnv()) : nullptr;
  if (!builder || int32_t(index) >= job->count || !onRenderThread() ||
      m_inPlaceThread.load(std::memory_order_relaxed) == threadSerial())
    return false;
  // Read back at once as given, before the builder sets it.
  if (CAudioExtParam* param = hostParam(index)) param->showNormalizedValue(double(value));
  job->slots[index].value.store(value, std::memory_order_release);
  job->slots[index].waiting.store(1, std::memory_order_release);
  job->any.store(1, std::memory_order_seq_cst);
  if (job->markPosted()) builder->post(job);
  return true;
}

void CAudioWrapperAU::postHandOver() {
  // A slot filled while a build had already looked past it waits for a post: the block's.
  CAudioWrapperAUHandOver* job = m_handOver;
  if (!job || !job->any.load(std::memory_order_acquire) ||
      job->state.load(std::memory_order_acquire) == CAudioBuildJob::kPosted)
    return;
  if (CAudioBuilder* builder = CAudioBuilder::forOwner(getEnv()))
    if (job->markPosted()) builder->post(job);
}

void CAudioWrapperAU::settleHandOver() {
  // Not a call of the render thread's real-time work (it locks and builds itself), so
  // whichever thread makes it.
  if (m_handOver) m_handOver->build();
}

void CAudioWrapperAU::dropHandedHostParam(uint32_t index) {
  if (m_handOver && int32_t(index) < m_handOver->count)
    m_handOver->slots[index].waiting.store(0, std::memory_order_release);
}

void CAudioWrapperAU::setHostParamNow(uint32_t index, float value) {
  CAudioExtParam* param = hostParam(index);
  if (!param) return;
  param->setNormalizedValue(double(value));
  mirrorHostParam(index);
}

}  // namespace zun
