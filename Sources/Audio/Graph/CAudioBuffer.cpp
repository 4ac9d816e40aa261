#include "CAudioBuffer.h"

#include <cstring>
#include <new>

#include "CAudioBuilder.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioBuffer";

// Free blocks link through their first 8 data bytes.
double* nextFree(const double* data) {
  double* next;
  std::memcpy(&next, data, sizeof next);
  return next;
}
void setNextFree(double* data, double* next) {
  std::memcpy(data, &next, sizeof next);
}
// Lock-free push onto a list another thread takes whole.
void pushOnto(std::atomic<double*>& list, double* data) {
  double* head = list.load(std::memory_order_relaxed);
  do {
    setNextFree(data, head);
  } while (!list.compare_exchange_weak(head, data, std::memory_order_release,
                                       std::memory_order_relaxed));
}
}  // namespace

// The builder makes the blocks a pool asked for onto a list of the job's own: the job never
// touches the pool, which may be gone by the time the builder gets to it (the job is then
// abandoned and frees what it made).
struct CAudioPoolRefillJob : CAudioBuildJob {
  static constexpr uint32_t kWords = (CAudioBufferPool::kClassCount + 63) / 64;
  std::atomic<uint64_t> wanted[kWords] = {};
  std::atomic<double*> blocks{nullptr};
  CAudioBufferPool* owner = nullptr;  // stored in the blocks' headers, never followed here

  ~CAudioPoolRefillJob() override {
    double* list = blocks.exchange(nullptr, std::memory_order_acquire);
    while (list) {
      double* next = nextFree(list);
      CZunMemAllocator::free(audioBufferHeader(list)->raw);
      list = next;
    }
  }

  bool isStructural() const override { return false; }

  void build() override {
    for (uint32_t w = 0; w < kWords; ++w) {
      uint64_t bits = wanted[w].exchange(0, std::memory_order_acq_rel);
      for (; bits; bits &= bits - 1) {
        const uint32_t k = w * 64 + uint32_t(__builtin_ctzll(bits));
        for (int32_t i = 0; i < CAudioBufferPool::kRefillBlocks; ++i) {
          pushOnto(blocks, CAudioBufferPool::makeWarmBlockFor(
                               owner, size_t(k + 1) * CAudioBufferPool::kClassBytes));
        }
      }
    }
  }
};

void releaseAudioBuffer(double* data) {
  CAudioBufferHeader* h = audioBufferHeader(data);
  if (h->freeMark == kAudioBufferFreeMark) return;
  if (h->useCount != 1) {
    --h->useCount;
    return;
  }
  // The builder destroys retired processes while the render thread runs the pool.
  if (CAudioBuilder::building())
    h->pool->pushForeign(data);
  else
    h->pool->push(data);
}

CAudioBufferPool::CAudioBufferPool() {
  for (double*& head : m_heads) head = nullptr;
  m_refill = poolNew<CAudioPoolRefillJob>();
  m_refill->owner = this;
}

CAudioBufferPool::~CAudioBufferPool() {
  clear();
  CAudioBuildJob::abandon(m_refill);
}

int32_t CAudioBufferPool::freeCount(uint32_t k) const {
  int32_t n = 0;
  for (double* p = freeHead(k); p; p = nextFree(p)) ++n;
  return n;
}

double* CAudioBufferPool::makeBlock(size_t capacity, uint32_t sizeClass) {
  return makeBlockFor(this, capacity, sizeClass);
}

double* CAudioBufferPool::makeBlockFor(CAudioBufferPool* owner, size_t capacity,
                                       uint32_t sizeClass) {
  // Header, then the data; the data ends at the end of the allocation (capacities are
  // multiples of 16 except for large blocks, which get at most 15 bytes of tail).
  const size_t rounded = (capacity + 15) & ~size_t{15};
  auto* raw = static_cast<uint8_t*>(CZunMemAllocator::alloc(sizeof(CAudioBufferHeader) + rounded));
  auto* h = reinterpret_cast<CAudioBufferHeader*>(raw);
  h->raw = raw;
  h->pool = owner;
  h->sizeClass = sizeClass;
  h->capacity = uint32_t(capacity);
  h->freeMark = 0;
  h->useCount = 1;
  return reinterpret_cast<double*>(h + 1);
}

double* CAudioBufferPool::makeWarmBlock(size_t bytes) {
  return makeWarmBlockFor(this, bytes);
}

double* CAudioBufferPool::makeWarmBlockFor(CAudioBufferPool* owner, size_t bytes) {
  const uint32_t k = classOf(bytes);
  const size_t capacity = k == kLargeClass ? bytes : size_t(k + 1) * kClassBytes;
  double* data = makeBlockFor(owner, capacity, k);
  // Written here, on the thread that makes it ahead, so that the render thread's first
  // use takes no page faults on fresh memory.
  std::memset(data, 0, capacity);
  return data;
}

void CAudioBufferPool::freeBlock(double* data) {
  CZunMemAllocator::free(audioBufferHeader(data)->raw);
}

void CAudioBufferPool::push(double* data) {
  CAudioBufferHeader* h = audioBufferHeader(data);
  h->useCount = 1;
  h->freeMark = kAudioBufferFreeMark;
  setNextFree(data, m_heads[h->sizeClass]);
  m_heads[h->sizeClass] = data;
  addFree(h->sizeClass, 1);
}

double* CAudioBufferPool::pop(uint32_t k) {
  double* head = m_heads[k];
  if (head) {
    m_heads[k] = nextFree(head);
    audioBufferHeader(head)->freeMark = 0;
    addFree(k, -1);
  }
  return head;
}

double* CAudioBufferPool::take(uint32_t k) {
  double* block = pop(k);
  if (m_free[k].load(std::memory_order_relaxed) < kLowWater) {
    // Blocks a refill made come over first; only then is another one asked for. They
    // bring the blocks made ahead with them: an empty list looks again (the caller's own
    // look at the blocks made ahead would find them gone and make a block).
    if (m_refill->blocks.load(std::memory_order_relaxed)) {
      takeForeign();
      if (!block) block = pop(k);
    } else {
      askRefill(k);
    }
  }
  return block;
}

void CAudioBufferPool::askRefill(uint32_t k) {
  // Offline, or with no builder, blocks are made where they are needed, as before.
  CAudioBuilder* builder = CAudioBuilder::current();
  if (!builder) return;
  m_refill->wanted[k / 64].fetch_or(uint64_t{1} << (k % 64), std::memory_order_relaxed);
  int32_t state = m_refill->state.load(std::memory_order_acquire);
  if (state == CAudioBuildJob::kDone) {
    m_refill->state.store(CAudioBuildJob::kIdle, std::memory_order_relaxed);
    state = CAudioBuildJob::kIdle;
  }
  if (state != CAudioBuildJob::kIdle) return;
  m_refill->state.store(CAudioBuildJob::kPosted, std::memory_order_release);
  builder->post(m_refill);
}

void CAudioBufferPool::pushForeign(double* data) {
  CAudioBufferHeader* h = audioBufferHeader(data);
  h->useCount = 1;
  h->freeMark = kAudioBufferFreeMark;
  pushOnto(m_foreign, data);
}

bool CAudioBufferPool::takeForeign() {
  double* list = m_foreign.exchange(nullptr, std::memory_order_acquire);
  // The refill's blocks join the foreign ones.
  double* made = m_refill->blocks.exchange(nullptr, std::memory_order_acquire);
  while (made) {
    double* next = nextFree(made);
    setNextFree(made, list);
    list = made;
    made = next;
  }
  if (!list) return false;
  // What was made ahead is on its way to the lists now.
  for (std::atomic<int32_t>& n : m_ahead) n.store(0, std::memory_order_relaxed);
  while (list) {
    double* next = nextFree(list);
    push(list);
    list = next;
  }
  return true;
}

double* CAudioBufferPool::alloc(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes <= kMaxPooledBytes) {
    const uint32_t k = classOf(bytes);
    if (double* block = take(k)) return block;
    if (takeForeign())
      if (double* block = take(k)) return block;
    for (uint32_t larger = k + 1; larger < kClassCount; ++larger)
      if (double* block = pop(larger)) return block;
    return makeBlock(size_t(k + 1) * kClassBytes, k);
  }
  takeForeign();
  // Only the head of the large list is looked at; one too small is dropped.
  if (double* head = pop(kLargeClass)) {
    if (audioBufferHeader(head)->capacity >= bytes) return head;
    freeBlock(head);
  }
  return makeBlock(bytes, kLargeClass);
}

CError* CAudioBufferPool::reserve(size_t bytes, int32_t count) {
  if (bytes == 0 || bytes > kMaxBlockBytes || count < 0)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioBufferPool_reserve_InvalidSize Audio blocks of "
                                "%1 bytes cannot be reserved."),
                        CString::fromInt64(int64_t(bytes)));
  for (int32_t i = 0; i < count; ++i) {
    push(makeWarmBlock(bytes));
  }
  return nullptr;
}

void CAudioBufferPool::reserveAhead(size_t bytes, int32_t count) {
  if (bytes == 0 || bytes > kMaxBlockBytes) return;
  const uint32_t k = classOf(bytes);
  int32_t have =
      m_free[k].load(std::memory_order_relaxed) + m_ahead[k].load(std::memory_order_relaxed);
  // Counted before it is handed over: a render thread that takes the list meanwhile clears
  // the count, so a block is never counted twice (at worst one more is made next time).
  for (; have < count; ++have) {
    m_ahead[k].fetch_add(1, std::memory_order_relaxed);
    pushForeign(makeWarmBlock(bytes));
  }
}

void CAudioBufferPool::clear() {
  takeForeign();
  for (uint32_t k = 0; k <= kLargeClass; ++k) {
    while (double* block = pop(k)) freeBlock(block);
  }
}

CAudioBufferPoolSet::~CAudioBufferPoolSet() {
  clear();
}

CAudioBufferPool* CAudioBufferPoolSet::getPool(int32_t index) {
  if (index < 0) return nullptr;
  if (index >= m_pools.count()) {
    int32_t cap = m_pools.capacity();
    while (cap <= index) cap = cap + cap * 10 / 16 + 1;
    const int32_t old = m_pools.count();
    m_pools.setCapacity(cap);
    m_pools.setCount(index + 1);
    for (int32_t i = old; i <= index; ++i) m_pools[i] = nullptr;
  }
  if (!m_pools[index]) m_pools[index] = poolNew<CAudioBufferPool>();
  return m_pools[index];
}

void CAudioBufferPoolSet::clear() {
  while (CDCDAWKernelCall* call = m_freeCalls) {
    m_freeCalls = call->next;
    poolDelete(call);
  }
  for (CAudioBufferPool* pool : m_pools) poolDelete(pool);
  m_pools.clear();
  m_pools.setCapacity(0);
}

CDCDAWKernelCall* CAudioBufferPoolSet::takeKernelCall() {
  if (CDCDAWKernelCall* call = m_freeCalls) {
    m_freeCalls = call->next;
    *call = CDCDAWKernelCall();
    return call;
  }
  return poolNew<CDCDAWKernelCall>();
}

void CAudioBufferPoolSet::returnKernelCall(CDCDAWKernelCall* call) {
  if (!call) return;
  // The free list is the render thread's; the builder frees what it retires.
  if (CAudioBuilder::building()) {
    poolDelete(call);
    return;
  }
  call->next = m_freeCalls;
  m_freeCalls = call;
}

}  // namespace zun
