#pragma once

// Noise state of a module that outputs near-silence: seeded from the process-wide random
// seed, so that every module instance gets its own sequence.

#include "NoiseFloor.h"

namespace zun {

CNoiseState newModuleNoise();

}  // namespace zun
