#pragma once

// The one list of the library's code variants, and the helpers that expand it. Adding a
// variant means a row here, its section in FftForEachVariant.h and its selection rule in
// FftCpu.cpp; every declaration, dispatch table and per-variant body follows from these.
//
// X(index, ns, isa, family, ...):
//   index   position in the dispatch tables (the value of cpuGetVariant)
//   ns      namespace zun::ns that holds the variant's members
//   isa     instruction set its code is compiled for (a target attribute string)
//   family  register family of its vector code: Sse (128-bit) or Avx (256-bit)
// Variants 2 and 3 run the same code; variant 3 exists for the processor types that
// select it. Variant 0 is variant 1's arithmetic without SSE3 instructions.
#define ZUN_FFT_VARIANT_LIST(X, ...)  \
  X(0, v0, "sse2", Sse, __VA_ARGS__)  \
  X(1, v1, "sse3", Sse, __VA_ARGS__)  \
  X(2, v2, "ssse3", Sse, __VA_ARGS__) \
  X(3, v3, "ssse3", Sse, __VA_ARGS__) \
  X(4, v4, "avx", Avx, __VA_ARGS__)

// Declares members(family) in the namespace of every variant; members is the name of a
// function-like macro.
#define ZUN_FFT_DECLARE_IN_VARIANT(index, ns, isa, family, members) \
  namespace ns {                                                    \
  members(family)                                                   \
  }
#define ZUN_FFT_DECLARE_PER_VARIANT(members) \
  ZUN_FFT_VARIANT_LIST(ZUN_FFT_DECLARE_IN_VARIANT, members)

// Expands row(index, ns) once per variant (for tables indexed by variant).
#define ZUN_FFT_ROW_OF_VARIANT(index, ns, isa, family, row) row(index, ns)
#define ZUN_FFT_ROWS_PER_VARIANT(row) ZUN_FFT_VARIANT_LIST(ZUN_FFT_ROW_OF_VARIANT, row)
