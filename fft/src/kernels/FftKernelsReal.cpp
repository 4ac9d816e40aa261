// The fixed-size real kernels of every code variant: one body, compiled for each
// variant's instruction set. The arithmetic is scalar, so all copies give the same bits;
// variant 4's copy gets the three-operand AVX encoding.

#define ZUN_FFT_BODY "kernels/FftKernelsRealBody.h"
#include "dispatch/FftForEachVariant.h"
