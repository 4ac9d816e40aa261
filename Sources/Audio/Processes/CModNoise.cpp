#include "CModNoise.h"

#include "CRandomSeed.h"

namespace zun {

CNoiseState newModuleNoise() {
  // The seed hands out its value and keeps value + 1: that is the counter each module uses.
  return noiseSeed(CRandomSeed::process().take() + 1);
}

}  // namespace zun
