// The spectrum products of every code variant.

#define ZUN_FFT_BODY "vector/FftProductsBody.h"
#include "dispatch/FftForEachVariant.h"
