#pragma once

// The vector intrinsics for a `*Wide512.cpp` body. GCC 12's AVX-512 intrinsics pass an
// undefined vector through, which it then reports as maybe uninitialized (or, where a loop is
// unrolled, as uninitialized): those two warnings are off for the rest of the including file.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
