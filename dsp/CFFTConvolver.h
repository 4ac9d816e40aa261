#pragma once

// Non-uniformly partitioned FFT convolution of one channel with a fixed response.
//
// The response is cut into segments; segments of one block size form a stage, and the
// block sizes grow along the response (a cost search picks the partition). Every stage
// runs overlap-save on real FFTs of twice its block size with a frequency-domain delay
// line; each later stage starts exactly where its own block delay lines up with the
// first stage, so the whole convolver has the latency of its first block.
//
// When the partition's last segment would hold only a few taps (a symmetric response of
// odd length, 2 M + 1 taps over blocks of M), those taps run direct-form instead: a
// whole segment's spectrum products for one or two taps cost more than the taps do.
//
// init and clear allocate and take the set-up cache mutex: run them off the render
// thread and hand the finished convolver over. process allocates nothing and locks
// nothing.

#include <cstdint>

#include "CArray.h"
#include "CError.h"
#include "FFTSetupCache.h"
#include "SampleBuffers.h"

namespace zun {

struct CFFTConvolverNode {
  CFFTConvolverNode* next = nullptr;
  uint32_t filled = 0;       // 0: the next product overwrites the buffer
  double* buffer = nullptr;  // 2B doubles: packed spectrum, then time samples
};

struct CFFTConvolverStage {
  uint8_t resetPending = 0;
  CSampleBufferSource* pool = nullptr;
  uint32_t order = 0;      // block order k
  uint32_t blockSize = 0;  // B = 2^k
  CFFTSetup* setup = nullptr;
  double resetInput = 0.0;
  double resetOutput = 0.0;
  double dcSum = 0.0;
  // Two frames of 2B taking turns: the block's input goes into the first half of `frame` and
  // the second half of `nextFrame`, so the next frame holds its previous block already.
  double* frame = nullptr;
  double* nextFrame = nullptr;
  uint32_t frameCapacity = 0;
  CFFTConvolverNode* output = nullptr;
  uint32_t remaining = 0;
  uint8_t preChargePending = 0;
  CFFTConvolverNode* accumulators = nullptr;
  CFFTConvolverNode* accumulatorsTail = nullptr;
  CFFTConvolverNode* segments = nullptr;
  CFFTConvolverNode* segmentsTail = nullptr;
  CFFTConvolverNode* freeNodes = nullptr;
  bool emitAdds = false;  // false: the stage overwrites the output, true: it adds
  uint32_t segmentCount = 0;

  // A node from the free list or a new one; null when memory ran out.
  CFFTConvolverNode* newNode();
};

class CFFTConvolver {
public:
  // Smallest and largest first block (block indices 0 and 10).
  static constexpr int32_t kMinBlock = 16;
  static constexpr int32_t kMaxBlock = 16384;
  static constexpr int kBlockIndexCount = 11;
  // Most taps the last segment may hold for them to run direct-form instead.
  static constexpr uint32_t kMaxTailTaps = 4;

  // One step of the chosen partition: block index (block 16 * 2^index) and segments.
  struct CPartitionStep {
    int32_t index;
    int32_t count;
  };
  struct CPartition {
    CPartitionStep steps[kBlockIndexCount];
    int32_t count = 0;
  };

  CFFTConvolver() = default;
  ~CFFTConvolver() { clear(); }
  CFFTConvolver(const CFFTConvolver&) = delete;
  CFFTConvolver& operator=(const CFFTConvolver&) = delete;

  // Builds the stages for coefficients[0 .. length-1] with a first block of the
  // smallest power of two not below maxBlock (held to 16 .. 16384). A length of 0
  // builds nothing. On failure (an FFT set-up that cannot be built, no memory) the
  // convolver is left without stages, so it is never run on half a filter, and the
  // error is returned for the owner to log.
  CError* init(CSampleBufferSource* pool, int32_t maxBlock, const double* coefficients,
               uint32_t length);
  // Runs one stage over count samples. A block runs every stage in order with the same
  // input and output (distinct arrays): the first stage writes, later ones add.
  void process(CFFTConvolverStage* stage, const double* input, double* output, int32_t count);
  // Runs every stage and the direct-form tail: the convolver's output for count samples.
  void processAll(const double* input, double* output, int32_t count);
  // Re-arms every stage: the next call starts as if its first input had lasted forever.
  void reset();
  // Destroys every stage, last first.
  void clear();

  int32_t stageCount() const { return m_stages.count(); }
  CFFTConvolverStage* stage(int32_t i) const { return m_stages[i]; }
  // Samples of delay the convolver adds: its first block (0 without stages).
  int32_t latency() const { return m_stages.isEmpty() ? 0 : int32_t(m_stages[0]->blockSize); }
  // Taps at the end of the response run direct-form (0 .. kMaxTailTaps).
  uint32_t tailLength() const { return m_tail.length; }

  // The cost search alone: the partition init builds for these arguments.
  static CPartition searchPartition(int32_t maxBlock, uint32_t length);

private:
  CError* initStage(CFFTConvolverStage* stage, CSampleBufferSource* pool, uint32_t order,
                    uint32_t segmentCount, bool isFirst, const double*& source,
                    uint32_t& remaining);
  static void mulAccSpectra(CFFTConvolverStage* stage);
  static void destroyStage(CFFTConvolverStage* stage);
  // Adds the tail's taps, applied to the input delayed by its delay, into output.
  void processTail(const double* input, double* output, int32_t count);

  // New samples the tail takes in one step.
  static constexpr uint32_t kTailChunk = 256;
  // The last taps of the response at delay `delay` (latency plus their first index). The
  // history holds the last `span` inputs and room for a step's new ones after them.
  struct CTail {
    CSampleBufferSource* pool = nullptr;
    double* taps = nullptr;
    double* history = nullptr;
    uint32_t length = 0;
    uint32_t delay = 0;
    uint32_t span = 0;  // delay + length
    uint8_t resetPending = 0;
  };

  CArray<CFFTConvolverStage*, 8> m_stages;
  CTail m_tail;
};

}  // namespace zun
