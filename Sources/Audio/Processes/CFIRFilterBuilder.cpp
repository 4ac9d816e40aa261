#include "CFIRFilterBuilder.h"

#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/Processes/CFIRFilterBuilder";
std::atomic<CFIRFilterBuilder*> g_current{nullptr};
}  // namespace

void CFIRBuildSlot::abandon(CFIRBuildSlot* slot) {
  if (!slot) return;
  int32_t expected = kPosted;
  if (slot->state.compare_exchange_strong(expected, kAbandoned, std::memory_order_acq_rel)) return;
  poolDelete(slot->result);
  poolDelete(slot->retired);
  poolDelete(slot);
}

CFIRFilterBuilder::CFIRFilterBuilder() {
  sem_init(&m_wake, 0, 0);
}

CFIRFilterBuilder::~CFIRFilterBuilder() {
  stopThread();
  runPending();
  CFIRFilterBuilder* self = this;
  g_current.compare_exchange_strong(self, nullptr);
  sem_destroy(&m_wake);
}

CFIRFilterBuilder* CFIRFilterBuilder::current() {
  return g_current.load(std::memory_order_acquire);
}

void CFIRFilterBuilder::setCurrent(CFIRFilterBuilder* builder) {
  g_current.store(builder, std::memory_order_release);
}

void CFIRFilterBuilder::post(CFIRBuildSlot* slot) {
  CFIRBuildSlot* head = m_head.load(std::memory_order_relaxed);
  do {
    slot->next = head;
  } while (!m_head.compare_exchange_weak(head, slot, std::memory_order_release,
                                         std::memory_order_relaxed));
  sem_post(&m_wake);
}

int32_t CFIRFilterBuilder::runPending() {
  CFIRBuildSlot* list = m_head.exchange(nullptr, std::memory_order_acquire);
  // The stack holds the newest first.
  CFIRBuildSlot* ordered = nullptr;
  while (list) {
    CFIRBuildSlot* next = list->next;
    list->next = ordered;
    ordered = list;
    list = next;
  }
  int32_t built = 0;
  while (ordered) {
    CFIRBuildSlot* slot = ordered;
    ordered = slot->next;
    slot->next = nullptr;
    poolDelete(slot->retired);
    slot->retired = nullptr;
    slot->result = CFIRFilterSet::build(slot->request, slot->names);
    ++built;
    int32_t expected = CFIRBuildSlot::kPosted;
    if (!slot->state.compare_exchange_strong(expected, CFIRBuildSlot::kDone,
                                             std::memory_order_acq_rel)) {
      // The module went while its filter was built.
      poolDelete(slot->result);
      poolDelete(slot);
    }
  }
  return built;
}

void* CFIRFilterBuilder::threadEntry(void* self) {
  auto* b = static_cast<CFIRFilterBuilder*>(self);
  for (;;) {
    while (sem_wait(&b->m_wake) != 0) {
    }
    if (b->m_stop.load(std::memory_order_acquire)) break;
    b->runPending();
  }
  return nullptr;
}

CError* CFIRFilterBuilder::startThread() {
  if (m_running) return nullptr;
  m_stop.store(false, std::memory_order_release);
  if (pthread_create(&m_thread, nullptr, &threadEntry, this) != 0)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CFIRFilterBuilder_startThread_Failed Filter builder "
                                "thread could not be started."));
  m_running = true;
  return nullptr;
}

void CFIRFilterBuilder::stopThread() {
  if (!m_running) return;
  m_stop.store(true, std::memory_order_release);
  sem_post(&m_wake);
  pthread_join(m_thread, nullptr);
  m_running = false;
}

}  // namespace zun
