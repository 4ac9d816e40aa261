// Scale, zero, fill and copy of every code variant.

#define ZUN_FFT_BODY "vector/FftVectorSseBody.h"
#include "dispatch/FftForEachVariant.h"

#define ZUN_FFT_BODY "vector/FftVectorAvxBody.h"
#include "dispatch/FftForEachVariant.h"
