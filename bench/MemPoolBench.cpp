// The pool's allocate/release against the system allocator for small blocks, on one
// thread and on several at once.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "CZunMemAllocator.h"

namespace {

using zun::CZunMemAllocator;

constexpr int kBatch = 64;

// Allocates a batch of blocks of the given size and releases them again, so both the
// pop and the push are measured together with the reuse of recently freed blocks.
void poolAllocFree(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& block : blocks) block = CZunMemAllocator::alloc(size);
    benchmark::DoNotOptimize(blocks);
    for (void* block : blocks) CZunMemAllocator::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void mallocFree(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& block : blocks) block = std::malloc(size);
    benchmark::DoNotOptimize(blocks);
    for (void* block : blocks) std::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// A constant size: the class index is known at the call site.
void poolAllocFreeConstantClass(benchmark::State& state) {
  void* blocks[kBatch];
  for (auto _ : state) {
    for (void*& block : blocks)
      block = CZunMemAllocator::allocClass(CZunMemAllocator::classIndexOf(40));
    benchmark::DoNotOptimize(blocks);
    for (void* block : blocks) CZunMemAllocator::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Mixed small sizes, 16 to 512 bytes.
void poolMixed(benchmark::State& state) {
  void* blocks[kBatch];
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      blocks[i] = CZunMemAllocator::alloc(size_t(16 + (i * 37) % 497));
    benchmark::DoNotOptimize(blocks);
    for (void* block : blocks) CZunMemAllocator::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void mallocMixed(benchmark::State& state) {
  void* blocks[kBatch];
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) blocks[i] = std::malloc(size_t(16 + (i * 37) % 497));
    benchmark::DoNotOptimize(blocks);
    for (void* block : blocks) std::free(block);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(poolAllocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(mallocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(poolAllocFreeConstantClass)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(poolMixed)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(mallocMixed)->ThreadRange(1, 8)->UseRealTime();

BENCHMARK_MAIN();
