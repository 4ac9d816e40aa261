#pragma once

// Public interface of the FFT library: processor dispatch, the real FFT with its
// transform setup, and the spectrum products.

#include "FftAlloc.h"
#include "FftCpu.h"
#include "FftDispatch.h"
#include "FftSpec.h"
#include "FftStatus.h"
