# zun_simd_sources(AVX|AVX512 <file>...): the sources of a wider body, built for that
# instruction set and called only where simdLevel() reaches it. AVX-512 has fused
# multiply-adds, which must never stand in for a product and a sum; the shared precompiled
# headers are built without these sets, which the compiler will not mix in.
function(zun_simd_sources level)
  if(level STREQUAL "AVX")
    set(_options -mavx -ffp-contract=off)
  elseif(level STREQUAL "AVX512")
    set(_options -mavx512f -mavx512dq -mavx512vl -ffp-contract=off)
  else()
    message(FATAL_ERROR "zun_simd_sources: unknown level ${level}")
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${_options}"
                              SKIP_PRECOMPILE_HEADERS ON)
endfunction()
