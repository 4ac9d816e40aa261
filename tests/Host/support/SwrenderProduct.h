#pragma once

// The offline host's tests on the product itself: a run of the command line in this
// process, quiet, and the state blob a run's settings leave.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "SwrenderFiles.h"

namespace swrtest {

// Drum-like bursts: a decaying tone every 2400 frames, so the shaper has transients to act on.
inline std::vector<float> bursts(size_t frames) {
  std::vector<float> x(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i % 2400) / 48000.0;
    x[i] = float(0.5 * std::exp(-t * 60.0) * std::sin(2 * M_PI * 180.0 * double(i) / 48000.0));
  }
  return x;
}

class SwrenderProduct : public testing::Test {
protected:
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "--quiet");
    return runInProcess(ZUN_PRODUCT_COMPONENT_PATH, args);
  }
  // The state blob after the settings, or empty when the run failed.
  std::string stateAfter(std::vector<std::string> settings) {
    const std::string path = dir.slashed() + "settings.state";
    settings.insert(settings.end(), {"--save-state", path});
    if (run(settings).status != 0) return {};
    std::string bytes = readBytes(path);
    std::remove(path.c_str());
    return bytes;
  }

  zun::test::CScratchFolder dir{"swrender"};
};

}  // namespace swrtest
