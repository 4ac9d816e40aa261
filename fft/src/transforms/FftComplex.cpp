// The complex FFT of the middle orders of every code variant.

#define ZUN_FFT_BODY "transforms/FftComplexSseBody.h"
#include "dispatch/FftForEachVariant.h"

#define ZUN_FFT_BODY "transforms/FftComplexAvxBody.h"
#include "dispatch/FftForEachVariant.h"
