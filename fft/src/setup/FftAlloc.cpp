#include "FftAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zun {

CFftAllocHooks fftAllocHooks = {
    [](std::size_t bytes) { return std::malloc(bytes); },
    [](std::size_t count, std::size_t bytes) { return std::calloc(count, bytes); },
    [](void* block, std::size_t bytes) { return std::realloc(block, bytes); },
    [](void* block) { std::free(block); },
};

void* fftAlignedAlloc(std::int32_t size) {
  if (size <= 0) return nullptr;
  // Room for the 63 bytes of alignment advance plus the stored raw address.
  std::uint8_t* raw =
      static_cast<std::uint8_t*>(fftAllocHooks.allocate(static_cast<std::size_t>(size) + 72));
  if (!raw) return nullptr;
  const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(raw) + 71) & ~std::uintptr_t(63);
  std::uint8_t* block = raw + (aligned - reinterpret_cast<std::uintptr_t>(raw));
  std::memcpy(block - 8, &raw, sizeof raw);
  return block;
}

void fftAlignedFree(void* block) {
  if (!block) return;
  void* raw = nullptr;
  std::memcpy(&raw, static_cast<std::uint8_t*>(block) - 8, sizeof raw);
  fftAllocHooks.release(raw);
}

void* fftAllocWorkBuffer(std::int32_t size) {
  return size <= 0 ? nullptr : fftAlignedAlloc(size);
}

void fftFreeWorkBuffer(void* block) {
  fftAlignedFree(block);
}

}  // namespace zun
