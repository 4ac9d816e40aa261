#pragma once

// Gliding gain envelopes: the energy-comparing detector (GlissEnv), its release shaper
// (GlissEnvRls) and the sustain gain (GlissEnvSus).

#include <cstdint>

namespace zun {


struct CGlissEnvParams {
  double attack = 0.01;   // seconds
  double release = 0.1;   // seconds
  double dyn = 0.5;       // depth d
  std::int32_t type = 0;  // 0 linear, any other exponential-like
  bool useBias = false;
  double biasAttack = 0.2;      // seconds
  double biasRelease = 0.0025;  // seconds
};

struct CGlissEnvRelease;

struct CGlissEnvDetector {
  bool ready = false;
  CGlissEnvParams params;
  double P[2] = {0.01, 0.01};  // slow energies of the main and the second input
  double Q[2] = {0.01, 0.01};  // fast energies
  double aA = 0.0, aR = 0.0;
  double bias = 1.0;
  double bA = 0.0, bR = 0.0;

  void setup(const CGlissEnvParams& p, double sampleRate);
  void reset();
  // second is the port-1 input; the module passes the main input again when it has none.
  void process(const double* main, const double* second, double* out, int count);
  // process() of a and of b with their steps interleaved (where the processor has AVX, the
  // two in the halves of 256-bit operations): the same bits, the chains overlapping in time;
  // false, with nothing done, when they differ in useBias or type.
  static bool processPair(CGlissEnvDetector& a, const double* mainA, const double* secondA,
                          double* outA, CGlissEnvDetector& b, const double* mainB,
                          const double* secondB, double* outB, int count);
  // process() of g[0 .. n-1] (two, three or four: the bands) with their steps interleaved,
  // where the processor has AVX two of them in each 256-bit chain and a third beside, where it
  // has AVX-512 three or four in one 512-bit chain: the same bits and states as their own calls;
  // false, with nothing done, for another n or when they differ in useBias or type.
  static bool processGroup(CGlissEnvDetector* const* g, const double* const* main,
                           const double* const* second, double* const* out, int n, int count);
  // processGroup() of g[0 .. n-1] (three or four) and then the process() calls of the m release
  // shapers r (four to eight), shaper k fed by out[source[k]], in one loop where the processor
  // has AVX-512: the shapers a few samples behind the detectors' outputs, so that the chains
  // overlap. The same bits and states as their own calls; false, with nothing done, elsewhere
  // and for other n, m or sources, or detectors of different forms.
  // Whether processChain runs here (the processor has AVX-512).
  static bool chainAvailable();
  static bool processChain(CGlissEnvDetector* const* g, const double* const* main,
                           const double* const* second, double* const* out, int n,
                           CGlissEnvRelease* const* r, const int* source,
                           double* const* rOut, int m, int count);
  // Whether a and b may run together: equal in useBias and type.
  static bool sameForm(const CGlissEnvDetector& a, const CGlissEnvDetector& b) {
    return a.params.useBias == b.params.useBias && (a.params.type != 0) == (b.params.type != 0);
  }
};

// Gain of the exponential-like form for z = 2 (r - v) d: 24 / (z^4 + 3z^3 + 6z^2 + 12z + 24), in
// Horner form; 1 at z = 0, and its denominator has no real root.
inline double glissExpGain(double z) {
  return 24.0 / ((((z + 3.0) * z + 6.0) * z + 12.0) * z + 24.0);
}

struct CGlissEnvRlsParams {
  bool invert = false;
  double attack = 0.01;   // seconds
  double release = 0.1;   // seconds
  double timeMult = 1.0;  // factor k on both times
};

struct CGlissEnvRelease {
  bool ready = false;
  CGlissEnvRlsParams params;
  double aA = 0.0, aR = 0.0;
  double s[4] = {1.0, 1.0, 1.0, 1.0};

  void setup(const CGlissEnvRlsParams& p, double sampleRate);
  void reset() { s[0] = s[1] = s[2] = s[3] = 1.0; }
  void process(const double* in, double* out, int count);
  // process() of a and of b with their steps interleaved (where the processor has AVX, the
  // two in the halves of 256-bit operations): the same bits, the two chains overlapping in time.
  static void processPair(CGlissEnvRelease& a, const double* inA, double* outA,
                          CGlissEnvRelease& b, const double* inB, double* outB, int count);
  // process() of four shapers, where the processor has AVX-512 in one 512-bit chain, where it
  // has AVX two in each 256-bit chain and the two chains interleaved, else as two pairs: the
  // same bits.
  static void processFour(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                          int count);
  // process() of six shapers (the two fed by each band's detector) in one loop, where the
  // processor has AVX-512 as two 512-bit chains, where it has AVX as three 256-bit chains, else
  // as six interleaved two-lane runs: the same bits.
  static void processSix(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                         int count);
};

struct CGlissEnvSusParams {
  bool invert = false;
  double dyn = 1.0;
  std::int32_t type = 0;  // 0 "Linear", any other "Squared"
  double lpFreq = 500.0;  // Hz
};

struct CGlissEnvSustain {
  bool ready = false;
  CGlissEnvSusParams params;
  double y = 1.0;
  double a = 0.0;
  double q = 0.0;  // previous input

  void setup(const CGlissEnvSusParams& p, double sampleRate);
  void reset() { y = 1.0, q = 0.0; }
  void process(const double* in, double* out, int count);
  // process() of a and of b in one pass, each in its own vector lane, with the same bits;
  // false, with nothing done, when the two differ in invert or type.
  static bool processPair(CGlissEnvSustain& a, const double* inA, double* outA,
                          CGlissEnvSustain& b, const double* inB, double* outB, int count);
  // process() of g[0 .. lanes-1] (three or four) in the lanes of one 256-bit vector, with the
  // same bits; false, with nothing done, where the processor has no AVX or when they differ
  // in invert or type.
  static bool processWide(CGlissEnvSustain* const* g, const double* const* in,
                          double* const* out, int lanes, int count);
};

}  // namespace zun
