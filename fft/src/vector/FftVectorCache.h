#pragma once

#include <cstdint>

namespace zun {

// Largest cache of the processor for the streaming decisions of the zero and copy
// kernels of variants 0 to 3, looked up on every call from leaf 2 and the kernels'
// compact descriptor table. 0 when the vendor is not Intel's or nothing matches.
std::int64_t vecSseCacheBytes();

// Cores sharing that cache as variants 0 and 1 count them (leaf 4, eax bits 26..31, + 1).
std::int32_t vecSseCoreCount();

}  // namespace zun
