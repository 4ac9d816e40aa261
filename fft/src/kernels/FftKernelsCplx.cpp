// The fixed-size complex kernels of every code variant: the 128-bit body for variants 0
// to 3 and the 256-bit body for variant 4, each compiled for its variant's instruction set.

#define ZUN_FFT_BODY "kernels/FftKernelsCplxSseBody.h"
#include "dispatch/FftForEachVariant.h"

#define ZUN_FFT_BODY "kernels/FftKernelsCplxAvxBody.h"
#include "dispatch/FftForEachVariant.h"
