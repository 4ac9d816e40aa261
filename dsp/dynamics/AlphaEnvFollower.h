#pragma once

// Program-dependent envelope follower: four cascaded one-pole stages at 1/8, 1/4, 1/2 and 1
// times the attack or release time, each step scaled by a rate factor that depends on how far
// the stage's input and state are apart, mixed by the punch weights.

#include <cstdint>

namespace zun {

// Rate laws of the attack and release directions.
enum : std::int32_t { kEnvModeFast = 0, kEnvModeNormal = 1, kEnvModeSlow = 2 };

// The module's parameters as read in its update (times in seconds, punch and min-rate plain).
struct CAlphaEnvParams {
  double attack = 0.01;
  double release = 0.25;
  std::int32_t attackMode = kEnvModeNormal;
  std::int32_t releaseMode = kEnvModeNormal;
  bool inverse = false;
  double minRate = 0.2;
  double punch = 1.0;
  bool feedback = false;
};


// Stage-mix weights chosen by punch; stage 4 always has weight 1.
struct CAlphaEnvWeights {
  double w1, w2, w3;
  double norm;  // 1 / (w1 + w2 + w3 + 1)
};
CAlphaEnvWeights alphaEnvWeights(double punch);

// The follower core: configuration, coefficients and the per-sample state.
struct CAlphaEnvFollower {
  enum Kernel : std::uint8_t {
    kFollowPlain,
    kFollowRelative,
    kFollowRelativeInverse,
  };

  bool ready = false;
  CAlphaEnvParams params;
  Kernel kernel = kFollowPlain;
  double s[4] = {0.0, 0.0, 0.0, 0.0};
  double attackCoeff[4] = {};   // a_A(i)
  double releaseCoeff[4] = {};  // a_R(i)
  CAlphaEnvWeights weights = {0.0, 0.0, 0.0, 1.0};
  double prev = 0.0;  // previous output p
  // Attack law {c0, c1} and release law {c2, c3}: r = c0 + c1 * smaller / larger.
  double c0 = 0.0, c1 = 1.0, c2 = 0.0, c3 = 1.0;

  // Recomputes coefficients, weights and kernel from the parameters; the states are kept.
  void setup(const CAlphaEnvParams& p, double sampleRate);
  // States and previous output to 1.0 with inverse on, else 0.0.
  void reset();
  // One input: the kernel chosen by feedback and inverse.
  void process(const double* in, double* out, int count);
  // Runs n followers (2 .. 4) of one kernel, each on its own input, their steps interleaved in
  // one loop, each giving the output and states of its own process call; false, with nothing
  // done, where n is out of range or the kernels or orientations differ.
  static bool processGroup(CAlphaEnvFollower* const* f, const double* const* in,
                           double* const* out, int n, int count);
  // A chain in one loop: followers 0 .. nLead - 1 each on its own input (in), the others each
  // on the output of lead source[j - nLead], kChainLag samples behind the leads; all of the
  // plain kernel and one orientation, each giving the output and states of its own process
  // call (the leads' run first). False, with nothing done, where n is out of 2 .. kMaxChain,
  // nLead out of 1 .. n - 1, a source not a lead, a kernel or orientation differs, or the
  // processor has no 256-bit lanes for the interleaved steps.
  static constexpr int kMaxChain = 8;
  static constexpr int kChainLag = 4;
  static bool processChain(CAlphaEnvFollower* const* f, const double* const* in,
                           double* const* out, int nLead, const int* source, int n, int count);
  // Two inputs (a ceiling signal on port 1): gated first stage, inverse steps after it.
  void processCeiling(const double* in, const double* ceiling, double* out, int count);
};

}  // namespace zun
