// Visualisation records: stream form, framing, the factory and copies.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "CAudioVizData.h"
#include "CError.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "support/VizTestSupport.h"

namespace zun {
namespace {

using test::bytesOf;

// Little-endian bytes built by hand, independent of the record classes.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
    return *this;
  }
  Bytes& str(const char* s) {
    u32(uint32_t(std::strlen(s)));
    b.insert(b.end(), s, s + std::strlen(s));
    return *this;
  }
  Bytes& base(uint32_t band, uint32_t group, uint32_t channel, double time, uint32_t slot) {
    return u32(band).u32(group).u32(channel).f64(time).u32(slot);
  }
};

std::vector<uint8_t> framed(const CAudioVizData& record) {
  CWriteSeqBuffer out;
  CError* e = CAudioVizData::writeFramed(out, record);
  EXPECT_EQ(e, nullptr);
  CError::free(e);
  return bytesOf(out);
}

void setBase(CAudioVizData& r) {
  r.bandIndex = 1;
  r.groupIndex = 2;
  r.channelIndex = 3;
  r.time = 4.25;
  r.exportSlot = 5;
}

TEST(VizData, FramesMatchTheByteLayoutOfEveryKind) {
  CAudioVizDataMeter m;
  setBase(m);
  m.level = 0.5;
  m.peak = 0.75;
  CAudioVizDataInfo emptyInfo;
  setBase(emptyInfo);
  emptyInfo.value = 7;
  CAudioVizDataInfo info;
  setBase(info);
  info.text = CString("abc");
  info.value = 9;
  CAudioVizDataSpectrum none;
  setBase(none);
  CAudioVizDataSpectrum nine;
  setBase(nine);
  for (int i = 0; i < 9; ++i) nine.bins.add(i * 0.5);
  nine.real1 = 1.5;
  nine.int1 = 11;
  nine.int2 = 12;
  nine.real2 = 2.5;
  nine.int3 = 13;
  CAudioVizDataVScope scope;
  setBase(scope);
  for (uint32_t i = 0; i < 13; ++i) scope.cells.add(100 + i);
  scope.sizes.add(2);
  scope.sizes.add(3);
  CAudioVizData plain;
  setBase(plain);

  Bytes nineBytes;
  nineBytes.u32(3).u32(128).base(1, 2, 3, 4.25, 5).u32(9);
  for (int i = 0; i < 9; ++i) nineBytes.f64(i * 0.5);
  nineBytes.f64(1.5).u32(11).u32(12).f64(2.5).u32(13);
  Bytes scopeBytes;
  scopeBytes.u32(4).u32(92).base(1, 2, 3, 4.25, 5).u32(13);
  for (uint32_t i = 0; i < 13; ++i) scopeBytes.u32(100 + i);
  scopeBytes.u32(2).u32(2).u32(3);

  struct Case {
    const char* what;
    const CAudioVizData* record;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {"meter: 40-byte payload", &m,
       Bytes().u32(0).u32(40).base(1, 2, 3, 4.25, 5).f64(0.5).f64(0.75).b},
      {"info with empty text: 32", &emptyInfo,
       Bytes().u32(1).u32(32).base(1, 2, 3, 4.25, 5).str("").u32(7).b},
      {"info with text: 32 + L", &info,
       Bytes().u32(1).u32(35).base(1, 2, 3, 4.25, 5).str("abc").u32(9).b},
      {"spectrum without bins: 56", &none,
       Bytes().u32(3).u32(56).base(1, 2, 3, 4.25, 5).u32(0).f64(0).u32(0).u32(0).f64(0).u32(0).b},
      {"spectrum of 9 bins: 56 + 8N", &nine, nineBytes.b},
      {"scope 2 and 3: 32 + 4Q + 4K", &scope, scopeBytes.b},
      {"plain record: base part only", &plain, Bytes().u32(2).u32(24).base(1, 2, 3, 4.25, 5).b},
  };
  for (const Case& c : cases) EXPECT_EQ(framed(*c.record), c.expected) << c.what;
}

// Reads every framed record of bytes with the factory; fails the test on an error.
std::vector<CAudioVizData*> readAll(const std::vector<uint8_t>& bytes) {
  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  std::vector<CAudioVizData*> out;
  int64_t pos = 0;
  while (pos < int64_t(bytes.size())) {
    CAudioVizData* r = nullptr;
    CError* e = CAudioVizData::createFromStream(in, r);
    EXPECT_EQ(e, nullptr);
    if (e) {
      CError::free(e);
      break;
    }
    out.push_back(r);
    CError::free(in.getPosition(pos));
  }
  return out;
}

TEST(VizData, ReadsBackWhatItWrites) {
  CAudioVizDataMeter m;
  setBase(m);
  m.level = 0.125;
  m.peak = 0.5;
  CAudioVizDataSpectrum s;
  setBase(s);
  s.bins.add(3.0);
  s.int3 = 77;
  CAudioVizDataInfo info;
  setBase(info);
  info.text = CString("Kick");
  CAudioVizDataVScope scope;
  for (uint32_t i = 0; i < 13; ++i) scope.cells.add(i);
  scope.sizes.add(2);
  scope.sizes.add(3);

  std::vector<uint8_t> all;
  for (const CAudioVizData* r :
       {static_cast<const CAudioVizData*>(&m), static_cast<const CAudioVizData*>(&s),
        static_cast<const CAudioVizData*>(&info), static_cast<const CAudioVizData*>(&scope)}) {
    std::vector<uint8_t> one = framed(*r);
    all.insert(all.end(), one.begin(), one.end());
  }
  std::vector<CAudioVizData*> got = readAll(all);
  ASSERT_EQ(got.size(), 4u);
  auto* m2 = dynamic_cast<CAudioVizDataMeter*>(got[0]);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(m2->bandIndex, 1u);
  EXPECT_EQ(m2->groupIndex, 2u);
  EXPECT_EQ(m2->channelIndex, 3u);
  EXPECT_EQ(m2->time, 4.25);
  EXPECT_EQ(m2->exportSlot, 5u);
  EXPECT_EQ(m2->level, 0.125);
  EXPECT_EQ(m2->peak, 0.5);
  EXPECT_EQ(m2->refCount, 1u);
  auto* s2 = dynamic_cast<CAudioVizDataSpectrum*>(got[1]);
  ASSERT_NE(s2, nullptr);
  ASSERT_EQ(s2->bins.count(), 1);
  EXPECT_EQ(s2->bins[0], 3.0);
  EXPECT_EQ(s2->int3, 77u);
  auto* i2 = dynamic_cast<CAudioVizDataInfo*>(got[2]);
  ASSERT_NE(i2, nullptr);
  EXPECT_EQ(test::str(i2->text), "Kick");
  auto* v2 = dynamic_cast<CAudioVizDataVScope*>(got[3]);
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(v2->block(0), v2->cells.data());
  EXPECT_EQ(v2->block(1), v2->cells.data() + 4);
  for (CAudioVizData* r : got) poolDelete(r);
}

TEST(VizData, UnknownKindsAreSkippedWhole) {
  for (uint32_t type : {2u, 7u}) {
    Bytes b;
    b.u32(type).u32(24).base(9, 9, 9, 9.0, 9);
    b.u32(0).u32(40).base(1, 0, 0, 0.5, 0xFFFFFFFFu).f64(0.25).f64(0.5);
    std::vector<CAudioVizData*> got = readAll(b.b);
    ASSERT_EQ(got.size(), 2u) << type;
    EXPECT_EQ(got[0], nullptr) << type;
    ASSERT_NE(got[1], nullptr);
    EXPECT_EQ(static_cast<CAudioVizDataMeter*>(got[1])->peak, 0.5);
    poolDelete(got[1]);
  }
}

TEST(VizData, DamagedFramesFailAndKeepTheCallersRecord) {
  const std::vector<uint8_t> meterBytes =
      Bytes().u32(0).u32(40).base(1, 0, 0, 0.5, 0).f64(0.25).f64(0.5).b;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"ends inside the payload", {meterBytes.begin(), meterBytes.end() - 3}},
      {"ends inside the payload size", {meterBytes.begin(), meterBytes.begin() + 6}},
      {"payload shorter than the kind needs", Bytes().u32(0).u32(24).base(1, 0, 0, 0, 0).b},
      {"spectrum counting far more bins than bytes",
       Bytes().u32(3).u32(0xFFFFFFF0u).base(0, 0, 0, 0, 0).u32(0x7FFFFFFFu).f64(1).b},
      {"payload size far beyond the data", Bytes().u32(7).u32(0xFFFFFFFFu).u32(0).b},
      {"scope cells not matching the sizes",
       Bytes().u32(4).u32(40).base(0, 0, 0, 0, 0).u32(3).u32(0).u32(0).u32(0).u32(1).u32(2).b},
      {"scope with a negative size",
       Bytes().u32(4).u32(40).base(0, 0, 0, 0, 0).u32(1).u32(0).u32(1).u32(0xFFFFFFFFu).b},
      {"string over the length limit", Bytes().u32(1).u32(100).base(0, 0, 0, 0, 0).u32(61441).b},
  };
  for (const Case& c : cases) {
    CMemoryReader in(c.bytes.data(), int32_t(c.bytes.size()));
    auto* previous = poolNew<CAudioVizDataMeter>();
    CAudioVizData* record = previous;
    CError* e = CAudioVizData::createFromStream(in, record);
    EXPECT_NE(e, nullptr) << c.what;
    CError::free(e);
    EXPECT_EQ(record, previous) << c.what;
    poolDelete(record);
  }
}

struct OddKind : CAudioVizData {
  OddKind() : CAudioVizData(9) {}
};

TEST(VizData, CopiesAreDeepAndUnknownKindsCopyAsPlain) {
  CAudioVizDataVScope scope;
  setBase(scope);
  for (uint32_t i = 0; i < 5; ++i) scope.cells.add(i);
  scope.sizes.add(1);
  scope.sizes.add(2);
  scope.rebuildLayout();
  scope.refCount = 3;
  auto* copy = static_cast<CAudioVizDataVScope*>(CAudioVizData::clone(scope));
  ASSERT_EQ(copy->typeCode(), CAudioVizData::kTypeVScope);
  EXPECT_EQ(copy->refCount, 1u);
  EXPECT_EQ(copy->exportSlot, 5u);
  ASSERT_NE(copy->block(1), nullptr);
  EXPECT_EQ(copy->block(1), copy->cells.data() + 1);
  copy->block(1)[0] = 99;
  EXPECT_EQ(scope.cells[1], 1u);
  poolDelete(copy);

  CAudioVizDataInfo info;
  info.text = CString("x");
  auto* infoCopy = static_cast<CAudioVizDataInfo*>(CAudioVizData::clone(info));
  EXPECT_EQ(test::str(infoCopy->text), "x");
  poolDelete(infoCopy);

  OddKind odd;
  setBase(odd);
  CAudioVizData* plain = CAudioVizData::clone(odd);
  EXPECT_EQ(plain->typeCode(), CAudioVizData::kTypePlain);
  EXPECT_EQ(plain->channelIndex, 3u);
  EXPECT_EQ(plain->time, 4.25);
  poolDelete(plain);
}

TEST(VizData, ReleasingDropsOneReferenceAndDeletesTheLast) {
  test::CountedMeter::live = 0;
  CAudioVizData* r = test::meter(0, 0.0);
  r->refCount = 2;
  CAudioVizData::releaseRef(r);
  EXPECT_EQ(test::CountedMeter::live, 1);
  EXPECT_EQ(r->refCount, 1u);
  CAudioVizData::releaseRef(r);
  EXPECT_EQ(test::CountedMeter::live, 0);
}

}  // namespace
}  // namespace zun
