// Offline host: renders audio files through the effect component.
#include <cstdio>

#include "CAtomicFile.h"
#include "CRenderJob.h"

#ifndef ZUN_DEFAULT_COMPONENT
#define ZUN_DEFAULT_COMPONENT ""
#endif

int main(int argc, char** argv) {
  zun::hostRemovePartsOnInterrupt();
  return zun::swrenderMain(argc, argv, ZUN_DEFAULT_COMPONENT, stdout, stderr);
}
