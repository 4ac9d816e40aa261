#pragma once

#include <cstddef>
#include <cstdint>

namespace zun {

// The library's only allocations go through these hooks (bound to the system
// allocator at load time); only allocate and release are used.
struct CFftAllocHooks {
  void* (*allocate)(std::size_t bytes);
  void* (*allocateZeroed)(std::size_t count, std::size_t bytes);
  void* (*resize)(void* block, std::size_t bytes);
  void (*release)(void* block);
};

extern CFftAllocHooks fftAllocHooks;

// 64-byte aligned block; null for sizes of 0 and below or when the hook fails.
void* fftAlignedAlloc(std::int32_t size);
void fftAlignedFree(void* block);

// Work buffer of a real transform whose caller passed none.
void* fftAllocWorkBuffer(std::int32_t size);
void fftFreeWorkBuffer(void* block);

}  // namespace zun
