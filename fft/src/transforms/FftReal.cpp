// The real transforms of every code variant.

#define ZUN_FFT_BODY "transforms/FftRealBody.h"
#include "dispatch/FftForEachVariant.h"
