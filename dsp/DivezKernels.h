#pragma once

// Named filter kernels: plain functions that run one block of one filter stage over a
// state block of their own. A kernel is described by a row of a constant table; a
// kernel set bundles the init, update and process rows of one kind of stage with the
// size of its state block. Kernel sets live in the filter workspace of a kernel
// context (one per plug-in instance), keyed by a small number.

#include <cstdint>

#include "CCheckedObject.h"
#include "CMap.h"

namespace zun {

struct CDCDAWKernelCall;
using DCDAWKernelFn = void (*)(CDCDAWKernelCall* call);

struct CDCDAWKernelDesc {
  DCDAWKernelFn kernel;
  uint32_t argumentCount;  // buffer arguments the kernel reads: 2 init/update, 3 process
  uint32_t secondCount;
  const char* name;
};

// The call record as the kernels see it. Init and update kernels: arg[0] = state
// (written), arg[1] = coefficient vector (b list then a list). Process kernels:
// arg[0] = output, arg[1] = state, arg[2] = input (distinct from the output). The
// elementary vector kernels read arg[0] .. arg[4] and take sampleRate as their scalar.
struct CDCDAWKernelCall {
  const CDCDAWKernelDesc* row = nullptr;
  uint8_t** doneFlags = nullptr;  // pair of flags the invoker sets after the call
  int32_t count = 0;
  double sampleRate = 0.0;
  void* owned[3] = {};
  void* arg[5] = {};
  CDCDAWKernelCall* next = nullptr;
};

struct CDCDAWKernelSet {
  const CDCDAWKernelDesc* initRow;
  const CDCDAWKernelDesc* updateRow;
  const CDCDAWKernelDesc* processRow;
  uint32_t stateSize;  // bytes of the per-channel state block
};

// Kernel-set keys.
enum : uint32_t {
  kKernelSetHalfBand1 = 1,  // .. 8: half-band of order 1 .. 8
  kKernelSetHalfBand8 = 8,
  kKernelSetLowPass1 = 9,
  kKernelSetHighPass1 = 10,
  kKernelSetBiquad = 11,
  kKernelSetBiquadLowPass = 12,
  kKernelSetBiquadHighPass = 13,
  kKernelSetBiquadBandPass = 14,
  kKernelSetBiquadNotch = 15,
  kKernelSetHighPass1Gain = 16,
};

// Key of the filter workspace in a context's workspace map.
inline constexpr int32_t kFilterWorkspaceKey = 65535;

// The four kernel tables, each ended by a row of zeros. Generators refer to rows
// directly. Half-band rows: init of order n at 2(n-1), process at 2(n-1)+1.
extern const CDCDAWKernelDesc kHalfBandKernelTable[17];
extern const CDCDAWKernelDesc kFirstOrderKernelTable[6];
extern const CDCDAWKernelDesc kMagnusKernelTable[4];
extern const CDCDAWKernelDesc kRbjKernelTable[8];

// The set that belongs to a key; false for an unknown key.
bool kernelSetForKey(uint32_t key, CDCDAWKernelSet* out);

// Base of objects a kernel context owns by key.
class CDCDAWContextWorkspace : public CCheckedObject {
public:
  virtual ~CDCDAWContextWorkspace() = default;
};

class CDCDAWContext;

// The kernel-set registry of one context. Map nodes stay until the workspace goes, so
// pointers to the sets it hands out stay valid.
class CDCDAWFilterWorkspace final : public CDCDAWContextWorkspace {
public:
  explicit CDCDAWFilterWorkspace(CDCDAWContext* owner) : m_owner(owner) {}

  // The set of a key, created on first use; null for an unknown key.
  const CDCDAWKernelSet* kernelSet(uint32_t key);
  int32_t setCount() const { return m_sets.count(); }
  CDCDAWContext* owner() const { return m_owner; }

private:
  CMap<uint32_t, CDCDAWKernelSet> m_sets;
  CDCDAWContext* m_owner;
};

// What the filter kernels need of their instance: a map of owned workspaces. The
// instance's buffer-pool set provides it to the filter modules and generators.
class CDCDAWContext {
public:
  CDCDAWContext() = default;
  virtual ~CDCDAWContext();
  CDCDAWContext(const CDCDAWContext&) = delete;
  CDCDAWContext& operator=(const CDCDAWContext&) = delete;

  // The workspace under kFilterWorkspaceKey, created when missing (an object of
  // another class under that key is destroyed first). Never fails.
  CDCDAWFilterWorkspace* getFilterWorkspace();

private:
  CMap<int32_t, CDCDAWContextWorkspace*> m_workspaces;
};

// Kernel-set lookup as the generators do it: null without a context.
const CDCDAWKernelSet* lookupKernelSet(CDCDAWContext* context, uint32_t key);

// --- Kernels ---------------------------------------------------------------------------
// Biquad: 224-byte state, 25 ms raised-cosine crossfade to new coefficients.
void divezBiquadInit(CDCDAWKernelCall* call);
void divezBiquadUpdate(CDCDAWKernelCall* call);
void divezBiquadCommon(CDCDAWKernelCall* call);
void divezBiquadLowPass(CDCDAWKernelCall* call);
void divezBiquadHighPass(CDCDAWKernelCall* call);
void divezBiquadBandPass(CDCDAWKernelCall* call);
void divezBiquadNotch(CDCDAWKernelCall* call);
// First order: 128-byte state, 15 ms coefficient glide.
void divezFirstOrderInit(CDCDAWKernelCall* call);
void divezFirstOrderUpdate(CDCDAWKernelCall* call);
void divezLowPass1(CDCDAWKernelCall* call);
void divezHighPass1(CDCDAWKernelCall* call);
void divezHighPass1Gain(CDCDAWKernelCall* call);
// Two channels of one first-order, biquad or half-band stage in one pass, each in its own SSE2
// lane with the bits of its own process call (outputs distinct from every input). False, with
// nothing done, for another kind of row, while either state glides to new coefficients, or
// for half-band states whose rings stand at different positions. Half-band pairs run two
// samples of both chains of both channels in one 512-bit vector where the processor has
// AVX-512F.
bool divezProcessPair(const CDCDAWKernelDesc* row, int32_t count, double* outA, void* stateA,
                      const double* inA, double* outB, void* stateB, const double* inB);
// Two channels of stages of different kinds of one family, each in its own lane with the
// bits of its own process call: any two first-order outputs, or a biquad low-pass beside a
// biquad high-pass (the two sides of a crossover). The same refusals; one kind runs as above.
bool divezProcessMixedPair(const CDCDAWKernelDesc* rowA, const CDCDAWKernelDesc* rowB,
                           int32_t count, double* outA, void* stateA, const double* inA,
                           double* outB, void* stateB, const double* inB);
// Four channels of one such stage: the pairs 0 1 and 2 3, their steps interleaved. The same
// bits and the same refusals.
bool divezProcessFour(const CDCDAWKernelDesc* row, int32_t count, double* const* out,
                      void* const* states, const double* const* in);
// One to three pairs of channels (0 1, 2 3, 4 5), pair p on row rows[p], their steps
// interleaved; the same bits and the same refusals (one pair: divezProcessPair). Two pairs may run rows of different kinds
// of one family (a low-pass pair beside a high-pass pair of one crossover); three need one
// kind. False, with nothing done, for any other mix.
bool divezProcessPairs(int32_t pairs, const CDCDAWKernelDesc* const* rows, int32_t count,
                       double* const* out, void* const* states, const double* const* in);
// A chain of two crossover splits of two channels: pairs 0 and 1 (channels 0 1 and 2 3, each
// pair on a biquad low-pass or high-pass, rows[0] and rows[1]) lead; pairs 2 and 3 (channels
// 4 5 and 6 7, rows[2] and rows[3] of the same kinds) read outputs of the leads and run a few
// samples behind them in the same loop, so that the two splits' recursions overlap. Where the
// processor has AVX, each split's four channels share a 256-bit vector. The same bits as
// divezProcessPairs on the leads and then on the others; false, with nothing done, without
// AVX, for other kinds, a follower whose input is no lead's output, or while any state glides.
bool divezProcessPairsChain(const CDCDAWKernelDesc* const* rows, int32_t count, double* const* out,
                            void* const* states, const double* const* in);
// Half-band polyphase allpass pair of order 1 .. 8: 80 (n + 1)-byte state.
void divezHalfBandInit(int order, CDCDAWKernelCall* call);
void divezHalfBandProcess(int order, CDCDAWKernelCall* call);

// State sizes.
inline constexpr uint32_t kBiquadStateBytes = 224;
inline constexpr uint32_t kFirstOrderStateBytes = 128;
constexpr uint32_t halfBandStateBytes(int order) {
  return 80u * uint32_t(order + 1);
}

}  // namespace zun
