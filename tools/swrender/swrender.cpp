// Offline host: renders audio files through the effect component.
#include <cstdio>

#include "CRenderJob.h"

#ifndef ZUN_DEFAULT_COMPONENT
#define ZUN_DEFAULT_COMPONENT ""
#endif

int main(int argc, char** argv) {
  return zun::swrenderMain(argc, argv, ZUN_DEFAULT_COMPONENT, stdout, stderr);
}
