// Throughput of the stream layer: QXDR packing and unpacking, tagged zlib blocks, and the
// growable write buffer.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "CArray.h"
#include "CError.h"
#include "CString.h"
#include "CMemoryReader.h"
#include "CQXDR.h"
#include "CWriteSeqBuffer.h"

namespace {

// Image-like bytes: stretches copied from earlier rows and spans, between noise.
std::vector<uint8_t> sampleData(size_t n) {
  std::mt19937 random(5);
  std::vector<uint8_t> v;
  v.reserve(n);
  while (v.size() < n) {
    const size_t len = 8 + random() % 56;
    if (v.size() > 4096 && random() % 4 != 0) {
      const size_t from = v.size() - 16 - random() % 4000;
      for (size_t i = 0; i < len && v.size() < n; ++i) v.push_back(v[from + i]);
    } else {
      for (size_t i = 0; i < len / 4 && v.size() < n; ++i) v.push_back(uint8_t(random()));
    }
  }
  return v;
}

void QXDRCompress(benchmark::State& state) {
  const auto input = sampleData(size_t(state.range(0)));
  std::vector<uint8_t> out(size_t(zun::CQXDR::bound(int64_t(input.size()))));
  int32_t packed = 0;
  for (auto _ : state) {
    packed = zun::CQXDR::compress(input.data(), out.data(), int32_t(input.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
  state.counters["ratio"] = double(packed) / double(input.size());
}
BENCHMARK(QXDRCompress)->Arg(64 << 10)->Arg(1 << 20);

void QXDRDecode(benchmark::State& state) {
  const auto input = sampleData(size_t(state.range(0)));
  std::vector<uint8_t> packed(size_t(zun::CQXDR::bound(int64_t(input.size()))));
  packed.resize(size_t(zun::CQXDR::compress(input.data(), packed.data(), int32_t(input.size()))));
  std::vector<uint8_t> out(input.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(zun::CQXDR::decode(packed.data(), out.data(), uint32_t(packed.size()),
                                                uint32_t(out.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(QXDRDecode)->Arg(64 << 10)->Arg(1 << 20);

void TaggedBlockRoundTrip(benchmark::State& state) {
  const auto input = sampleData(size_t(state.range(0)));
  zun::CByteBuffer data;
  data.resize(uint32_t(input.size()));
  std::copy(input.begin(), input.end(), data.data());
  zun::CByteBuffer block, back;
  for (auto _ : state) {
    zun::CWriteSeqBuffer buffer;
    zun::CError::free(buffer.writeCompressedData(data, 0x74616461));
    buffer.copyTo(block);
    zun::CMemoryReader reader(block.data(), int32_t(block.size()));
    zun::CError::free(reader.readCompressedData(back, 0x74616461));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(TaggedBlockRoundTrip)->Arg(64 << 10);

// A block whose head claims 1 GiB, as a decompression bomb's does: refused from its head
// by each reader of the tagged blocks (one id per kind: app-data item, state, bank).
void TaggedBlockBombRefused(benchmark::State& state) {
  const uint32_t id = uint32_t(state.range(0));
  zun::CByteBuffer zeros;
  zeros.resize(1u << 20);
  std::fill(zeros.data(), zeros.data() + zeros.size(), uint8_t(0));
  zun::CWriteSeqBuffer buffer;
  zun::CError::free(buffer.writeCompressedData(zeros, id));
  zun::CByteBuffer block;
  buffer.copyTo(block);
  const uint32_t claimed = 1u << 30;
  std::memcpy(block.data() + 4, &claimed, 4);
  const uint32_t check = uint32_t(adler32(1, block.data() + 4, 4));
  std::memcpy(block.data() + 8, &check, 4);
  zun::CByteBuffer back;
  for (auto _ : state) {
    zun::CMemoryReader reader(block.data(), int32_t(block.size()));
    zun::CError* e = reader.readCompressedData(back, id);
    if (!e) state.SkipWithError("the bomb was read");
    zun::CError::free(e);
  }
}
BENCHMARK(TaggedBlockBombRefused)->Arg(0x74616461)->Arg(0x73727061)->Arg(0x6B6E6261);

// A typical message: small integers and short strings, then one copy out.
void WriteSeqBufferMessage(benchmark::State& state) {
  const zun::CString name("Transient Gain");
  zun::CByteBuffer out;
  for (auto _ : state) {
    zun::CWriteSeqBuffer buffer;
    for (int32_t i = 0; i < state.range(0); ++i) {
      buffer.write(&i, 4);
      zun::CError::free(buffer.writeString(name));
    }
    buffer.copyTo(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(WriteSeqBufferMessage)->Arg(16)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
