// The large complex transform engine of every code variant: the column passes, the
// bit-reversal permutations and tile copies, and the driver. The block radix passes
// that transform its rows live with the complex FFT of the middle orders, whose passes
// they share (FftComplex.cpp).

#define ZUN_FFT_BODY "transforms/FftLargePassesBody.h"
#include "dispatch/FftForEachVariant.h"

#define ZUN_FFT_BODY "transforms/FftLargeMovesBody.h"
#include "dispatch/FftForEachVariant.h"

#define ZUN_FFT_BODY "transforms/FftLargeDriverBody.h"
#include "dispatch/FftForEachVariant.h"
