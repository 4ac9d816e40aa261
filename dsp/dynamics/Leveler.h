#pragma once

// Leveller: links the level signals of several channels. Per sample it forms the extreme
// (maximum or minimum) and the average of the channels, blends them by "mix", and moves each
// channel toward that linked level by "linking"; full linking leaves one channel. Levels combine
// linearly ("Avg") or as squares ("RMS") and leave linear ("Lin") or squared ("Sqr").

#include <cstdint>

namespace zun {

struct CLevelerSetting {
  bool minimum = false;
  double mix = 0.0;
  double linking = 0.0;
  std::int32_t avgMode = 0;  // 0 "Avg", 1 "RMS"
  std::int32_t outMode = 0;  // 0 "Lin", 1 "Sqr"
  bool mixNonZero = false, mixNotOne = true;
  bool linkingNonZero = false, linkingNotOne = true;
};

// mode: 0 "Maximum", other "Minimum". A mix that is neither "not zero" nor "not one" (not a
// number or infinite) is taken as 0, so the linked level is always defined.
CLevelerSetting levelerSetting(std::int32_t mode, double mix, double linking, std::int32_t avgMode,
                               std::int32_t outMode);

// 1 at full linking, else one output per input.
int levelerOutputCount(const CLevelerSetting& s, int inputCount);

// Whether levelerProcess gives the running extreme of the inputs in their order (full linking,
// linear, no average in the mix), as signalRunningExtreme with s.minimum.
bool levelerLinksExtreme(const CLevelerSetting& s, int inputCount);

// Without linking (or with fewer than two inputs) each output is its input (squared with "Sqr");
// the module passes linear inputs on without calling this. out holds levelerOutputCount buffers.
void levelerProcess(const CLevelerSetting& s, const double* const* in, int inputCount,
                    double* const* out, int count);

}  // namespace zun
