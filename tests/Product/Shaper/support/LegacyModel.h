#pragma once

// An independent per-sample model of the "Legacy" transient algorithm at its default
// processing mode, written from the algorithm's own definition rather than from the modules
// that run it: the three-band crossover of second-order low-pass and inverted high-pass
// halves, and in every band the two detectors linked over the channels to their loudest,
// the gliding gain envelopes, the transient and sustain gain stages and their signal mixes.
// The channels (up to 8) are one channel group.

#include <vector>

namespace zun::test {

struct LegacyModelSettings {
  double rate = 48000.0;
  double transientGain = 1.0;  // linear, the user's "Transient gain"
  double sustainGain = 1.0;    // linear, the user's "Sustain gain"
};

// One output signal per input signal, all of the same length.
std::vector<std::vector<double>> legacyModel(const std::vector<std::vector<double>>& in,
                                             const LegacyModelSettings& s);

}  // namespace zun::test
