#include "FftAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zun {
namespace {

int allocCalls = 0;
int releaseCalls = 0;
void* lastRaw = nullptr;
bool failNext = false;

void* countingAlloc(std::size_t bytes) {
  ++allocCalls;
  if (failNext) return nullptr;
  lastRaw = std::malloc(bytes);
  return lastRaw;
}

void countingRelease(void* block) {
  ++releaseCalls;
  std::free(block);
}

class AllocTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved = fftAllocHooks;
    fftAllocHooks.allocate = &countingAlloc;
    fftAllocHooks.release = &countingRelease;
    allocCalls = releaseCalls = 0;
    failNext = false;
  }
  void TearDown() override { fftAllocHooks = saved; }
  CFftAllocHooks saved{};
};

TEST_F(AllocTest, NonPositiveSizesCallNoHook) {
  for (std::int32_t size : {0, -5, INT32_MIN}) {
    EXPECT_EQ(fftAlignedAlloc(size), nullptr);
    EXPECT_EQ(fftAllocWorkBuffer(size), nullptr);
  }
  EXPECT_EQ(allocCalls, 0);
  fftAlignedFree(nullptr);
  fftFreeWorkBuffer(nullptr);
  EXPECT_EQ(releaseCalls, 0);
}

TEST_F(AllocTest, BlocksAreAlignedAndRememberTheirRawAddress) {
  for (std::int32_t size : {1, 8, 63, 64, 65, 1000, 4096, 1 << 20}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<std::uint8_t*>(fftAlignedAlloc(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
    void* raw = nullptr;
    std::memcpy(&raw, block - 8, sizeof raw);
    EXPECT_EQ(raw, lastRaw);
    const std::ptrdiff_t offset = block - static_cast<std::uint8_t*>(raw);
    EXPECT_GE(offset, 8);
    EXPECT_LE(offset, 71);
    std::memset(block, 0xA5, static_cast<std::size_t>(size));  // the whole size is usable
    fftAlignedFree(block);
  }
  EXPECT_EQ(allocCalls, releaseCalls);
}

TEST_F(AllocTest, LargeSizesWidenBeforeAddingSlack) {
  // INT32_MAX + 72 must not wrap into a tiny request.
  std::size_t requested = 0;
  fftAllocHooks.allocate = [](std::size_t bytes) -> void* {
    ++allocCalls;
    lastRaw = reinterpret_cast<void*>(bytes);  // record only
    return nullptr;
  };
  EXPECT_EQ(fftAlignedAlloc(INT32_MAX), nullptr);
  requested = reinterpret_cast<std::size_t>(lastRaw);
  EXPECT_EQ(requested, std::size_t(INT32_MAX) + 72);
}

TEST_F(AllocTest, HookFailureGivesNull) {
  failNext = true;
  EXPECT_EQ(fftAlignedAlloc(100), nullptr);
  EXPECT_EQ(fftAllocWorkBuffer(100), nullptr);
  EXPECT_EQ(allocCalls, 2);
}

TEST_F(AllocTest, WorkBufferRoundTrip) {
  void* w = fftAllocWorkBuffer(1088);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
  fftFreeWorkBuffer(w);
  EXPECT_EQ(allocCalls, 1);
  EXPECT_EQ(releaseCalls, 1);
}

}  // namespace
}  // namespace zun
