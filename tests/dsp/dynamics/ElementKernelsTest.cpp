// The element-wise kernels in each vector width against the plain loop, run here on the same
// memory: every bit of the whole buffer (so an overlapping output and anything written past the
// end show), for counts that reach each vector step and each remainder, with NaN, infinities,
// signed zeros and subnormals among the inputs.

#include "GainKernel.h"
#include "Leveler.h"
#include "SignalOps.h"
#include "SimdLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include <optional>

namespace zun {
namespace {

// Counts around the steps of two, four and eight lanes (two vectors, one vector, single samples).
const int kCounts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 15, 16, 17, 23, 24, 31, 33, 4096};

uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

double fromBits(uint64_t b) {
  double v;
  std::memcpy(&v, &b, 8);
  return v;
}

// Half the samples special values (so comparisons meet NaN on either side and +0 against -0),
// the others ordinary numbers of both signs.
std::vector<double> testValues(size_t n, uint32_t seed) {
  const double specials[] = {fromBits(0x7ff8000000000001ull),  // quiet NaN with a payload
                             fromBits(0xfff8000000001234ull),  // negative NaN
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             0.0,
                             -0.0,
                             4.9e-324,
                             -1e-310,
                             1.0,
                             -1.0};
  std::vector<double> v(n);
  uint32_t s = seed;
  for (double& x : v) {
    s = s * 1664525u + 1013904223u;
    if (s >> 31)
      x = specials[(s >> 8) % (sizeof(specials) / sizeof(specials[0]))];
    else
      x = ((s >> 8) * (1.0 / 16777216.0) - 0.5) * 8.0;
  }
  return v;
}

// Which of two NaN operands an addition or product passes on is the compiler's choice of
// operand order, in the plain loop too: where two may meet (anyNan), a NaN stands for any NaN.
void expectSameBits(const std::vector<double>& got, const std::vector<double>& want,
                    const std::string& what, bool anyNan = false) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (anyNan && std::isnan(got[i]) && std::isnan(want[i])) continue;
    if (bitsOf(got[i]) != bitsOf(want[i])) {
      ADD_FAILURE() << what << ": element " << i << " is " << got[i] << " (0x" << std::hex
                    << bitsOf(got[i]) << "), the plain loop gives " << want[i] << " (0x"
                    << bitsOf(want[i]) << ")";
      return;
    }
  }
}

double maxOf(double a, double b) {  // a > b ? a : b, as the kernel's contract says
  return a > b ? a : b;
}

// An operation of n inputs: the kernel, and the formula of one sample for the plain loop.
struct ElementOp {
  std::string name;
  int inputs;
  bool arithmetic;  // sums, differences, products (not a choice between inputs)
  std::function<double(const double* x)> sample;
  std::function<void(const double* const* in, double* out, int count)> run;
};

std::vector<ElementOp> elementOps() {
  std::vector<ElementOp> ops = {
      {"abs", 1, false, [](const double* x) { return std::fabs(x[0]); },
       [](const double* const* in, double* out, int n) { signalAbs(in[0], out, n); }},
      {"max", 2, false, [](const double* x) { return maxOf(x[0], x[1]); },
       [](const double* const* in, double* out, int n) { signalMax(in[0], in[1], out, n); }},
      {"sub", 2, false, [](const double* x) { return x[0] - x[1]; },
       [](const double* const* in, double* out, int n) { signalSub(in[0], in[1], out, n); }},
      {"mix", 3, true, [](const double* x) { return (x[0] - x[1]) * x[2] + x[1]; },
       [](const double* const* in, double* out, int n) {
         signalMix(CSignalMixGain{}, in[0], in[1], in[2], out, n);
       }},
      {"mix with gain", 3, true,
       [](const double* x) { return ((x[0] - x[1]) * x[2] + x[1]) * 0.3; },
       [](const double* const* in, double* out, int n) {
         signalMix(CSignalMixGain{true, 0.3}, in[0], in[1], in[2], out, n);
       }},
      {"gain", 1, true, [](const double* x) { return x[0] * -1.7; },
       [](const double* const* in, double* out, int n) {
         applyGain(gainSetting(1.7, false, true), in[0], out, n, nullptr, nullptr);
       }},
      {"pairs max", 4, false,
       [](const double* x) { return std::max(std::max(x[0], x[1]), std::max(x[2], x[3])); },
       [](const double* const* in, double* out, int n) { signalPairExtreme4(false, in, out, n); }},
      {"pairs min", 4, false,
       [](const double* x) { return std::min(std::min(x[0], x[1]), std::min(x[2], x[3])); },
       [](const double* const* in, double* out, int n) { signalPairExtreme4(true, in, out, n); }},
  };
  for (int n = 1; n <= 6; ++n)
    for (bool minimum : {false, true})
      ops.push_back(
          {std::string(minimum ? "running min of " : "running max of ") + std::to_string(n), n,
           false,
           [n, minimum](const double* x) {
             double e = x[0];
             for (int j = 1; j < n; ++j) e = minimum ? std::min(e, x[j]) : std::max(e, x[j]);
             return e;
           },
           [n, minimum](const double* const* in, double* out, int count) {
             signalRunningExtreme(minimum, in, n, out, count);
           }});
  for (int n = 1; n <= 4; ++n)
    for (bool squares : {false, true})
      for (bool scaled : {false, true})
        ops.push_back({"sum of " + std::to_string(n) + (squares ? " squares" : "") +
                           (scaled ? " scaled" : ""),
                       n, true,
                       [n, squares, scaled](const double* x) {
                         double s = x[0];
                         for (int j = 1; j < n; ++j) s = s + (squares ? x[j] * x[j] : x[j]);
                         return scaled ? s * 0.25 : s;
                       },
                       [n, squares, scaled](const double* const* in, double* out, int count) {
                         if (scaled)
                           signalSumScaled(in, n, squares, 0.25, out, count);
                         else
                           signalSum(in, n, squares, out, count);
                       }});
  // The leveller's full linking to the loudest channel goes through the running maximum.
  ops.push_back({"leveller full link of 3", 3, false,
                 [](const double* x) { return std::max(std::max(x[0], x[1]), x[2]); },
                 [](const double* const* in, double* out, int n) {
                   double* outs[1] = {out};
                   levelerProcess(levelerSetting(0, 0.0, 1.0, 0, 0), in, 3, outs, n);
                 }});
  return ops;
}

// Where the output lies: apart from the inputs, on one of them, or starting `shift` samples
// after the first input (before it when negative).
struct Layout {
  std::string name;
  int onInput = -1;
  int shift = 0;
  bool overlap = false;
};

std::vector<Layout> layouts(int inputs) {
  std::vector<Layout> l = {{"apart"}};
  for (int j = 0; j < inputs; ++j) l.push_back({"on input " + std::to_string(j), j});
  for (int shift : {-17, -9, -3, -1, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 20})
    l.push_back({"shifted by " + std::to_string(shift), -1, shift, true});
  return l;
}

class ElementKernelsWidth : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    if (GetParam() > elementVectorBitsAvailable())
      GTEST_SKIP() << "the processor lacks " << GetParam() << "-bit vectors";
    cap.emplace(GetParam() >= 512 ? ESimd::avx512 : GetParam() >= 256 ? ESimd::avx : ESimd::base);
  }
  void TearDown() override { cap.reset(); }
  std::optional<CSimdLimitScope> cap;
};

// Each operation, count and layout: the kernel and the plain loop on two copies of one arena.
TEST_P(ElementKernelsWidth, GiveThePlainLoopsBits) {
  for (const ElementOp& op : elementOps())
    for (const Layout& layout : layouts(op.inputs))
      for (int count : kCounts) {
        const int pad = 32;
        const int span = count + 2 * pad;
        // Inputs one after another, then a separate output region.
        const std::vector<double> arena = testValues(size_t(span) * (op.inputs + 1), count + 7);
        std::vector<int> inAt(op.inputs);
        for (int j = 0; j < op.inputs; ++j) inAt[j] = j * span + pad;
        int outAt = op.inputs * span + pad;
        if (layout.onInput >= 0) outAt = inAt[layout.onInput];
        if (layout.overlap) outAt = inAt[0] + layout.shift;

        std::vector<double> want = arena;
        std::vector<double> x(op.inputs);
        for (int i = 0; i < count; ++i) {
          for (int j = 0; j < op.inputs; ++j) x[j] = want[inAt[j] + i];
          want[outAt + i] = op.sample(x.data());
        }
        std::vector<double> got = arena;
        std::vector<const double*> in(op.inputs);
        for (int j = 0; j < op.inputs; ++j) in[j] = got.data() + inAt[j];
        op.run(in.data(), got.data() + outAt, count);
        expectSameBits(got, want,
                       op.name + ", " + layout.name + ", " + std::to_string(count) + " samples",
                       op.arithmetic && op.inputs > 1);
        if (HasFailure()) return;
      }
}

// Zero stuffing and taking every second sample: apart, and for the latter in place and with the
// output overlapping the input from either side.
TEST_P(ElementKernelsWidth, RateCopiesGiveThePlainLoopsBits) {
  for (int count : kCounts) {
    const int pad = 40;
    const std::vector<double> arena = testValues(size_t(6 * count + 4 * pad), count + 3);
    // Zero stuffing, the output apart or overlapping the input from either side.
    for (int shift : {1000000, -2 * count - 1, -17, -1, 0, 1, 5, 16, count}) {
      std::vector<double> want = arena, got = arena;
      const int inAt = 2 * count + pad;
      const int outAt = shift == 1000000 ? 3 * count + 2 * pad : inAt + shift;
      for (int i = 0; i < count; ++i) {
        want[outAt + 2 * i] = 2.0 * want[inAt + i];
        want[outAt + 2 * i + 1] = 0.0;
      }
      signalStuffZeros(got.data() + inAt, 2.0, got.data() + outAt, count);
      expectSameBits(got, want,
                     "stuff zeros, shift " + std::to_string(shift) + ", " +
                         std::to_string(count) + " samples");
    }
    // Every second sample, the output at several places around the input.
    for (int shift : {-1000000, -9, -1, 0, 1, 3, 8, 17}) {
      std::vector<double> want = arena, got = arena;
      const int inAt = 2 * pad;
      const int outAt = shift == -1000000 ? inAt + 2 * count + pad : inAt + shift;
      for (int i = 0; i < count; ++i) want[outAt + i] = want[inAt + 2 * i];
      signalTakeEven(got.data() + inAt, got.data() + outAt, count);
      expectSameBits(
          got, want,
          "take even, shift " + std::to_string(shift) + ", " + std::to_string(count) + " samples");
    }
    if (HasFailure()) return;
  }
}

// Two passes in one loop (absolute values into their running extreme, a gain into the signal
// mix that takes it as A), against the two passes run one after the other where the outputs lie
// apart, and against the plain loop that makes each sample's outputs in order where an output
// lies on an input, on another output or overlaps one. Every bit of the arena is compared; huge
// values join the special ones, so that the gain overflows.
struct FusedCase {
  std::string name;
  int inputs, outputs;  // outputs: the first passes' (absolute values, scaled input), then out
  bool arithmetic;
  // The plain loop for sample i: reads in[j][i], writes out[k][i] in order.
  std::function<void(const double* const* in, double* const* out, int i)> sample;
  std::function<void(const double* const* in, double* const* out, int count)> fused;
  std::function<void(const double* const* in, double* const* out, int count)> separate;
};

std::vector<FusedCase> fusedCases() {
  std::vector<FusedCase> cases;
  for (bool minimum : {false, true}) {
    const auto pick = [minimum](double x, double y) {
      return minimum ? (y < x ? y : x) : (y > x ? y : x);
    };
    for (bool kept : {true, false})
      cases.push_back(
          {std::string("abs into running ") + (minimum ? "min" : "max") +
               (kept ? "" : ", values not kept"),
           2, kept ? 3 : 1, false,
           [kept, pick](const double* const* in, double* const* out, int i) {
             const double x = std::fabs(in[0][i]), y = std::fabs(in[1][i]);
             if (kept) out[0][i] = x, out[1][i] = y;
             out[kept ? 2 : 0][i] = pick(x, y);
           },
           [minimum, kept](const double* const* in, double* const* out, int n) {
             signalAbsExtreme2(minimum, in[0], in[1], kept ? out[0] : nullptr,
                               kept ? out[1] : nullptr, out[kept ? 2 : 0], n);
           },
           [minimum, kept](const double* const* in, double* const* out, int n) {
             std::vector<double> a(size_t(n) + 1), b(size_t(n) + 1);
             double* absA = kept ? out[0] : a.data();
             double* absB = kept ? out[1] : b.data();
             signalAbs(in[0], absA, n);
             signalAbs(in[1], absB, n);
             const double* both[2] = {absA, absB};
             signalRunningExtreme(minimum, both, 2, out[kept ? 2 : 0], n);
           }});
  }
  for (const CSignalMixGain g : {CSignalMixGain{}, CSignalMixGain{true, 0.3}})
    for (double s : {1.7, -0.6})
      for (bool kept : {true, false})
        cases.push_back(
            {"gain " + std::to_string(s) + " into mix" + (g.active ? " with gain" : "") +
                 (kept ? "" : ", scaled values not kept"),
             3, kept ? 2 : 1, true,
             [g, s, kept](const double* const* in, double* const* out, int i) {
               const double x = in[0][i] * s;
               if (kept) out[0][i] = x;
               const double r = (x - in[1][i]) * in[2][i] + in[1][i];
               out[kept ? 1 : 0][i] = g.active ? r * g.gain : r;
             },
             [g, s, kept](const double* const* in, double* const* out, int n) {
               signalScaleMix(g, in[0], s, in[1], in[2], kept ? out[0] : nullptr,
                              out[kept ? 1 : 0], n);
             },
             [g, s, kept](const double* const* in, double* const* out, int n) {
               std::vector<double> t(size_t(n) + 1);
               double* scaled = kept ? out[0] : t.data();
               applyGain(gainSetting(std::fabs(s), false, s < 0), in[0], scaled, n, nullptr,
                         nullptr);
               signalMix(g, scaled, in[1], in[2], out[kept ? 1 : 0], n);
             }});
  return cases;
}

TEST_P(ElementKernelsWidth, FusedPassesGiveTheBitsOfTheirPasses) {
  for (const FusedCase& c : fusedCases()) {
    // Where each output lies: -1 apart; j < inputs on input j; inputs + k on output k;
    // kShifted + d: d samples after input 0.
    constexpr int kShifted = 1000;
    std::vector<std::pair<std::string, std::vector<int>>> places = {{"apart", {}}};
    for (int k = 0; k < c.outputs; ++k)
      for (int j = 0; j < c.inputs + k; ++j) {
        std::vector<int> at(size_t(c.outputs), -1);
        at[size_t(k)] = j;
        places.push_back({"output " + std::to_string(k) + " on " + std::to_string(j), at});
      }
    for (int shift : {-9, -1, 1, 3, 8, 17}) {
      std::vector<int> at(size_t(c.outputs), -1);
      at.back() = kShifted + shift;
      places.push_back({"last output shifted by " + std::to_string(shift), at});
    }
    for (const auto& [placeName, at] : places)
      for (int count : kCounts) {
        const int pad = 32;
        const int span = count + 2 * pad;
        const int regions = c.inputs + c.outputs;
        std::vector<double> arena = testValues(size_t(span) * regions, count + 11);
        for (size_t i = 5; i < arena.size(); i += 13) arena[i] = (i & 1 ? -1.7e308 : 1.6e308);
        std::vector<int> pos(static_cast<size_t>(regions));
        for (int r = 0; r < regions; ++r) pos[size_t(r)] = r * span + pad;
        for (int k = 0; k < c.outputs && !at.empty(); ++k) {
          const int a = at[size_t(k)];
          if (a >= kShifted / 2) pos[size_t(c.inputs + k)] = pos[0] + (a - kShifted);
          else if (a >= 0) pos[size_t(c.inputs + k)] = pos[size_t(a)];
        }
        const bool overlapping = !at.empty();
        const auto pointers = [&](std::vector<double>& v, std::vector<const double*>& in,
                                  std::vector<double*>& out) {
          in.clear();
          out.clear();
          for (int j = 0; j < c.inputs; ++j) in.push_back(v.data() + pos[size_t(j)]);
          for (int k = 0; k < c.outputs; ++k) out.push_back(v.data() + pos[size_t(c.inputs + k)]);
        };
        std::vector<const double*> in;
        std::vector<double*> out;
        std::vector<double> want = arena;
        pointers(want, in, out);
        if (overlapping)
          for (int i = 0; i < count; ++i) c.sample(in.data(), out.data(), i);
        else
          c.separate(in.data(), out.data(), count);
        std::vector<double> got = arena;
        pointers(got, in, out);
        c.fused(in.data(), out.data(), count);
        expectSameBits(got, want,
                       c.name + ", " + placeName + ", " + std::to_string(count) + " samples",
                       c.arithmetic);
        if (HasFailure()) return;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, ElementKernelsWidth, ::testing::Values(128, 256, 512),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Bits" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace zun
