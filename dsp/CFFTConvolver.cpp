#include "CFFTConvolver.h"

#include <algorithm>
#include <cstring>

#include "CZunMemAllocator.h"
#include "LaneLoop.h"

namespace zun {
namespace {

const char* const kPath = "dsp/CFFTConvolver";

// Measured relative costs per block index: paid once per stage and once per segment.
constexpr double kStageCost[CFFTConvolver::kBlockIndexCount] = {
    0.00024855,  0.000220029, 0.000214842, 0.000269852, 0.000291851, 0.000307456,
    0.000388251, 0.000484103, 0.000509724, 0.000617706, 0.000698987};
constexpr double kSegmentCost[CFFTConvolver::kBlockIndexCount] = {
    7.8898e-05, 6.8457e-05, 6.4779e-05, 6.684e-05,  6.5163e-05, 6.3092e-05,
    4.6687e-05, 5.0455e-05, 5.2838e-05, 5.5967e-05, 7.1091e-05};

// Number of significant bits; 1 for 0.
int32_t bitLength(uint32_t v) {
  int32_t bits = 1;
  while (v >> bits) ++bits;
  return bits;
}

struct CSearch {
  double bestCost = 1e10;
  CFFTConvolver::CPartition best;
  CFFTConvolver::CPartition current;

  void consider(double total) {
    if (total < bestCost) {
      bestCost = total;
      best = current;
    }
  }

  void search(int64_t remaining, int32_t i, double cost) {
    const double c = cost + kStageCost[i];
    const int64_t block = int64_t(16) << i;
    CFFTConvolver::CPartitionStep& step = current.steps[current.count++];
    step.index = i;
    const int32_t last = CFFTConvolver::kBlockIndexCount - 1;
    if (i == last) {
      step.count = int32_t((remaining + block - 1) / block);
      consider(step.count * kSegmentCost[i] + c);
    } else {
      for (int32_t j = i + 1; j <= last; ++j) {
        const int64_t n = (int64_t(1) << (j - i)) - 1;
        if (n * block < remaining) {
          step.count = int32_t(n);
          search(remaining - n * block, j, double(n) * kSegmentCost[i] + c);
        } else {
          step.count = int32_t((remaining + block - 1) / block);
          consider(step.count * kSegmentCost[i] + c);
        }
      }
    }
    --current.count;
  }
};

void freeNodeList(CFFTConvolverNode* node, CSampleBufferSource* pool) {
  while (node) {
    CFFTConvolverNode* next = node->next;
    if (pool) pool->releaseSamples(node->buffer);
    poolDelete(node);
    node = next;
  }
}

// Output of one stage: the first stage writes, later ones add.
inline void emit(bool adds, double* out, const double* src, uint32_t count) {
  if (adds) {
    lanes::laneLoop(out, int32_t(count), [](auto o, auto a) { return o + a; }, out, src);
  } else {
    std::memcpy(out, src, count * sizeof(double));
  }
}

}  // namespace

CFFTConvolverNode* CFFTConvolverStage::newNode() {
  CFFTConvolverNode* node = freeNodes;
  if (node) {
    freeNodes = node->next;
  } else {
    double* buffer = pool->acquireSamples(2 * blockSize);
    if (!buffer) return nullptr;
    node = poolNew<CFFTConvolverNode>();
    node->buffer = buffer;
  }
  node->next = nullptr;
  node->filled = 0;
  return node;
}

CFFTConvolver::CPartition CFFTConvolver::searchPartition(int32_t maxBlock, uint32_t length) {
  CSearch s;
  if (length == 0) return s.best;
  maxBlock = std::clamp(maxBlock, kMinBlock, kMaxBlock);
  const int32_t first = bitLength(uint32_t(maxBlock - 1)) - 4;
  s.search(int64_t(length), first, 0.0);
  return s.best;
}

CError* CFFTConvolver::init(CSampleBufferSource* pool, int32_t maxBlock, const double* coefficients,
                            uint32_t length) {
  clear();
  if (length == 0) return nullptr;
  if (!pool || !coefficients)
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CFFTConvolver_init_NoInput Convolver set-up without "
                                "buffer pool or coefficients."));
  CPartition partition = searchPartition(maxBlock, length);
  // Taps of the last segment: a few of them run direct-form, and the segment goes.
  int64_t covered = 0;
  for (int32_t p = 0; p < partition.count; ++p)
    covered += int64_t(partition.steps[p].count) * (int64_t(16) << partition.steps[p].index);
  CPartitionStep& last = partition.steps[partition.count - 1];
  const int64_t inLast = int64_t(length) - (covered - (int64_t(16) << last.index));
  uint32_t tail = 0;
  if (inLast <= int64_t(kMaxTailTaps) && (last.count > 1 || partition.count > 1)) {
    tail = uint32_t(inLast);
    if (--last.count == 0) --partition.count;
  }
  const double* source = coefficients;
  uint32_t remaining = length - tail;
  for (int32_t p = 0; p < partition.count; ++p) {
    CFFTConvolverStage* stage = poolNew<CFFTConvolverStage>();
    m_stages.add(stage);
    CError* error = initStage(stage, pool, uint32_t(partition.steps[p].index + 4),
                              uint32_t(partition.steps[p].count), p == 0, source, remaining);
    if (error) {
      // A convolver missing a stage would run a wrong filter: none runs at all.
      clear();
      return CError::make(error, CString(kPath), __LINE__, CString(), CString());
    }
  }
  if (tail > 0) {
    m_tail.pool = pool;
    m_tail.length = tail;
    m_tail.delay = m_stages[0]->blockSize + (length - tail);
    m_tail.span = m_tail.delay + tail;
    m_tail.taps = pool->acquireSamples(tail);
    m_tail.history = pool->acquireSamples(m_tail.span + kTailChunk);
    if (!m_tail.taps || !m_tail.history) {
      clear();
      return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                          CString("@zunstr_CFFTConvolver_init_NoTailMemory No memory for the "
                                  "direct-form tail of %1 taps."),
                          CString::fromInt(int32_t(tail)));
    }
    std::memcpy(m_tail.taps, coefficients + (length - tail), tail * sizeof(double));
    m_tail.resetPending = 1;
  }
  return nullptr;
}

CError* CFFTConvolver::initStage(CFFTConvolverStage* stage, CSampleBufferSource* pool,
                                 uint32_t order, uint32_t segmentCount, bool isFirst,
                                 const double*& source, uint32_t& remaining) {
  const uint32_t B = 1u << order;
  stage->pool = pool;
  stage->order = order;
  stage->blockSize = B;
  if (stage->setup && stage->setup->order != order + 1) {
    releaseFFTSetup(stage->setup);
    stage->setup = nullptr;
  }
  if (!stage->setup) {
    CError* error = nullptr;
    stage->setup = getFFTSetup(order + 1, &error);
    if (!stage->setup) return error;
  }
  if (stage->frameCapacity < 2 * B) {
    pool->releaseSamples(stage->frame);
    pool->releaseSamples(stage->nextFrame);
    stage->frame = pool->acquireSamples(2 * B);
    stage->nextFrame = pool->acquireSamples(2 * B);
    stage->frameCapacity = stage->frame && stage->nextFrame ? 2 * B : 0;
  }
  auto noMemory = [&]() {
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CFFTConvolver_initStage_NoMemory No memory for a "
                                "convolution stage of block %1."),
                        CString::fromInt(int32_t(B)));
  };
  if (!stage->frameCapacity) return noMemory();
  stage->output = stage->newNode();
  if (!stage->output) return noMemory();
  stage->emitAdds = !isFirst;
  stage->dcSum = 0.0;
  const double scale = stage->setup->invSize;
  for (uint32_t s = 0; s < segmentCount; ++s) {
    CFFTConvolverNode* segment = stage->newNode();
    if (!segment) return noMemory();
    // Appended at once, so clear() frees it whatever fails next.
    if (stage->segmentsTail)
      stage->segmentsTail->next = segment;
    else
      stage->segments = segment;
    stage->segmentsTail = segment;
    ++stage->segmentCount;
    double* buffer = segment->buffer;
    const uint32_t take = std::min(remaining, B);
    for (uint32_t t = 0; t < take; ++t) buffer[t] = source[t] * scale;
    std::fill(buffer + take, buffer + 2 * B, 0.0);
    source += take;
    remaining -= take;
    const FftStatus status =
        fftForwardReal(buffer, buffer, stage->setup->spec, stage->setup->workMemory);
    if (status != statusOk)
      return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                          CString("@zunstr_CFFTConvolver_initStage_FftError Transform of a "
                                  "response segment failed with status %1."),
                          CString::fromInt(status));
    stage->dcSum += buffer[0];
    CFFTConvolverNode* accumulator = stage->newNode();
    if (!accumulator) return noMemory();
    if (stage->accumulatorsTail)
      stage->accumulatorsTail->next = accumulator;
    else
      stage->accumulators = accumulator;
    stage->accumulatorsTail = accumulator;
  }
  stage->resetPending = 1;
  return nullptr;
}

void CFFTConvolver::mulAccSpectra(CFFTConvolverStage* stage) {
  // The frame's spectrum times every segment into its accumulator, up to kTogether in one
  // call; a fresh accumulator takes the product, the others add it.
  constexpr int32_t kTogether = 16;
  const double* segments[kTogether];
  double* accumulators[kTogether];
  uint8_t fresh[kTogether];
  const int32_t N = int32_t(2 * stage->blockSize);
  const double* frame = stage->frame;
  CFFTConvolverNode* acc = stage->accumulators;
  CFFTConvolverNode* seg = stage->segments;
  while (seg && acc) {
    int32_t count = 0;
    for (; seg && acc && count < kTogether; seg = seg->next, acc = acc->next, ++count) {
      segments[count] = seg->buffer;
      accumulators[count] = acc->buffer;
      fresh[count] = acc->filled ? 0 : 1;
      acc->filled = 1;
    }
    vecMulAccPackedMany(frame, segments, accumulators, fresh, count, N);
  }
  if (stage->preChargePending) {
    stage->preChargePending = 0;
    // What the constant input before the reset would still contribute to the outputs
    // of the coming blocks.
    for (CFFTConvolverNode* a = stage->accumulators; a && a->next; a = a->next) {
      CFFTConvolverNode* seg = stage->segments;
      for (CFFTConvolverNode* j = stage->accumulators; j != a; j = j->next) seg = seg->next;
      for (seg = seg ? seg->next : nullptr; seg; seg = seg->next)
        a->buffer[0] += stage->resetInput * seg->buffer[0];
    }
  }
}

void CFFTConvolver::process(CFFTConvolverStage* stage, const double* input, double* output,
                            int32_t count) {
  if (count <= 0) return;
  const uint32_t B = stage->blockSize;
  if (stage->resetPending) {
    const double x0 = input[0];
    stage->resetInput = x0 / stage->setup->invSize;
    stage->resetOutput = stage->resetInput * stage->dcSum;
    stage->preChargePending = 1;
    stage->remaining = B;
    std::fill(stage->frame + B, stage->frame + 2 * B, x0);
    std::fill(stage->output->buffer, stage->output->buffer + B, stage->resetOutput);
    for (CFFTConvolverNode* a = stage->accumulators; a; a = a->next) a->filled = 0;
    stage->resetPending = 0;
  }
  while (count > 0) {
    const uint32_t c = std::min(uint32_t(count), stage->remaining);
    const uint32_t pos = B - stage->remaining;
    // The new samples into this frame's first half and the next frame's second half.
    std::memcpy(stage->frame + pos, input, c * sizeof(double));
    std::memcpy(stage->nextFrame + B + pos, input, c * sizeof(double));
    emit(stage->emitAdds, output, stage->output->buffer + pos, c);
    if (c == stage->remaining) {
      const CFFTSetup* setup = stage->setup;
      fftForwardReal(stage->frame, stage->frame, setup->spec, setup->workMemory);
      mulAccSpectra(stage);
      std::swap(stage->frame, stage->nextFrame);
      CFFTConvolverNode* done = stage->output;
      done->next = stage->freeNodes;
      stage->freeNodes = done;
      CFFTConvolverNode* next = stage->accumulators;
      stage->accumulators = next->next;
      next->next = nullptr;
      stage->output = next;
      fftInverseReal(next->buffer, next->buffer, setup->spec, setup->workMemory);
      // The node just freed becomes the new tail: steady state allocates nothing.
      CFFTConvolverNode* fresh = stage->newNode();
      if (stage->accumulators)
        stage->accumulatorsTail->next = fresh;
      else
        stage->accumulators = fresh;
      stage->accumulatorsTail = fresh;
      stage->remaining = B;
    } else {
      stage->remaining -= c;
    }
    input += c;
    output += c;
    count -= int32_t(c);
  }
}

void CFFTConvolver::processAll(const double* input, double* output, int32_t count) {
  for (int32_t i = 0; i < m_stages.count(); ++i) process(m_stages[i], input, output, count);
  if (m_tail.length) processTail(input, output, count);
}

void CFFTConvolver::processTail(const double* input, double* output, int32_t count) {
  if (count <= 0) return;
  CTail& t = m_tail;
  const uint32_t span = t.span;
  double* line = t.history;
  if (t.resetPending) {
    // As the stages: the first sample has been there forever.
    t.resetPending = 0;
    std::fill(line, line + span, input[0]);
  }
  while (count > 0) {
    // The line holds the last span inputs, oldest first, then the new ones.
    const int32_t c = std::min(count, int32_t(kTailChunk));
    std::memcpy(line + span, input, size_t(c) * sizeof(double));
    for (uint32_t j = 0; j < t.length; ++j) {
      const double* x = line + span - t.delay - j;
      lanes::laneLoop(output, c, [tap = t.taps[j]](auto o, auto v) {
        return o + v * lanes::lit<decltype(v)>(tap);
      }, output, x);
    }
    std::memmove(line, line + c, span * sizeof(double));
    input += c;
    output += c;
    count -= c;
  }
}

void CFFTConvolver::reset() {
  for (int32_t i = 0; i < m_stages.count(); ++i) m_stages[i]->resetPending = 1;
  m_tail.resetPending = 1;
}

void CFFTConvolver::destroyStage(CFFTConvolverStage* stage) {
  CSampleBufferSource* pool = stage->pool;
  if (stage->output) freeNodeList(stage->output, pool);
  freeNodeList(stage->freeNodes, pool);
  freeNodeList(stage->segments, pool);
  freeNodeList(stage->accumulators, pool);
  if (pool) {
    pool->releaseSamples(stage->frame);
    pool->releaseSamples(stage->nextFrame);
  }
  releaseFFTSetup(stage->setup);
  poolDelete(stage);
}

void CFFTConvolver::clear() {
  for (int32_t i = m_stages.count() - 1; i >= 0; --i) destroyStage(m_stages[i]);
  m_stages.clear();
  m_stages.setCapacity(0);
  if (m_tail.pool) {
    m_tail.pool->releaseSamples(m_tail.taps);
    m_tail.pool->releaseSamples(m_tail.history);
  }
  m_tail = CTail();
}

}  // namespace zun
