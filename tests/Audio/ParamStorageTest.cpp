// Value stores, change records and payload items: applying records, the byte layouts of
// records, items and data sets, and refusal of damaged bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CAudioParamStorage.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "support/ParamTestSupport.h"

namespace zun::test {
namespace {

const CAudioParamFormat kFloat1{1, kParamDataFloat, false, false};
const CAudioParamFormat kText1{1, kParamDataString, false, false};

std::vector<uint8_t> bytesOf(CWriteSeqBuffer& out) {
  CByteBuffer b;
  out.copyTo(b);
  return std::vector<uint8_t>(b.data(), b.data() + b.size());
}

template <typename... T>
std::vector<uint8_t> u32s(T... v) {
  std::vector<uint8_t> out;
  for (uint32_t x : {uint32_t(v)...})
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(x >> (8 * k)));
  return out;
}
void appendF64(std::vector<uint8_t>& out, double v) {
  uint8_t b[8];
  std::memcpy(b, &v, 8);
  out.insert(out.end(), b, b + 8);
}
void appendStr(std::vector<uint8_t>& out, const char* s) {
  auto n = u32s(std::strlen(s));
  out.insert(out.end(), n.begin(), n.end());
  out.insert(out.end(), s, s + std::strlen(s));
}

CAudioParamChange rec(uint32_t group, uint32_t first, int32_t count, bool truncate,
                      const double* values, const CAudioParamFormat& f = kFloat1,
                      const CAudioParamData* data = nullptr) {
  CAudioParamChange r;
  r.group = group;
  r.first = first;
  r.count = count;
  r.truncate = truncate;
  r.values = values;
  r.data = data;
  r.setFormat(f);
  return r;
}

std::vector<double> groupOf(const CAudioParamStorage& s, int g) {
  std::vector<double> v;
  for (int k = 0; k < s.elementCount(g) * s.format().elementSize; ++k)
    v.push_back(s.groupValues(g)[k]);
  return v;
}

TEST(ParamStorageTest, RecordsGrowFillAndTruncate) {
  CAudioParamStorage s;
  const double def = 0.1;
  ASSERT_TRUE(s.applyChange(rec(kParamAllGroups, 0, 1, true, &def)));
  EXPECT_EQ(groupOf(s, 0), std::vector<double>{0.1});
  const double v[] = {7, 8};
  // First 3 on an empty group fills 0..2 with the defaults.
  ASSERT_TRUE(s.applyChange(rec(2, 3, 1, false, v)));
  EXPECT_EQ(s.groupCount(), 3);
  EXPECT_EQ(s.elementCount(1), 0);
  EXPECT_EQ(groupOf(s, 2), (std::vector<double>{0.1, 0.1, 0.1, 7}));
  // Non-truncating {0, 1} keeps four elements; truncating {1, 1} leaves two.
  ASSERT_TRUE(s.applyChange(rec(2, 0, 1, false, v + 1)));
  EXPECT_EQ(groupOf(s, 2), (std::vector<double>{8, 0.1, 0.1, 7}));
  ASSERT_TRUE(s.applyChange(rec(2, 1, 1, true, v)));
  EXPECT_EQ(groupOf(s, 2), (std::vector<double>{8, 7}));
  // Another format, an out-of-range group and a missing value array are refused.
  EXPECT_FALSE(s.applyChange(rec(0, 0, 1, false, v, {2, 0, false, false})));
  EXPECT_FALSE(s.applyChange(rec(4000000000u, 0, 1, false, v)));
  EXPECT_FALSE(s.applyChange(rec(0, 4000000000u, 1, false, v)));
  EXPECT_FALSE(s.applyChange(rec(0, 0, 1, false, nullptr)));
  EXPECT_EQ(s.groupCount(), 3);
  // Reading rule: missing elements read their default.
  EXPECT_EQ(s.readElement(1, 5)[0], 0.1);
  EXPECT_EQ(s.readElement(9, 0)[0], 0.1);
  CAudioParamStorage none;
  EXPECT_FALSE(none.applyChange(rec(0, 0, 1, false, v)));
  EXPECT_EQ(none.readElement(0, 0), nullptr);
}

TEST(ParamStorageTest, TextRecordsOwnTheirItems) {
  CAudioParamStorage s;
  CAudioParamData src;
  const double def = src.addString(CString("d"));
  ASSERT_TRUE(s.applyChange(rec(kParamAllGroups, 0, 1, true, &def, kText1, &src)));
  CAudioParamData in;
  const double ids[] = {double(in.addString(CString("a"))), double(in.addString(CString("b"))),
                        double(in.addString(CString("c"))), double(in.addString(CString("x")))};
  ASSERT_TRUE(s.applyChange(rec(0, 0, 4, true, ids, kText1, &in)));
  EXPECT_EQ(s.items().itemCount(), 1 + 4);  // the default and four own items
  ASSERT_TRUE(s.applyChange(rec(0, 1, 1, true, ids + 3, kText1, &in)));
  EXPECT_EQ(s.elementCount(0), 2);
  EXPECT_EQ(s.items().itemCount(), 1 + 2);
  EXPECT_EQ(str(s.items().getString(paramItemId(s.groupValues(0)[1]))), "x");
  // A gap copies the default item for each element.
  ASSERT_TRUE(s.applyChange(rec(1, 2, 1, false, ids, kText1, &in)));
  EXPECT_EQ(str(s.items().getString(paramItemId(s.groupValues(1)[0]))), "d");
  EXPECT_NE(s.groupValues(1)[0], s.groupValues(1)[1]);
  s.setGroupCount(1);
  EXPECT_EQ(s.items().itemCount(), 1 + 2);
}

TEST(ParamStorageTest, ChangeRecordBytes) {
  const double v = 0.5;
  CAudioParamChange r = rec(1, 2, 1, true, &v, {1, 0, true, false});
  CWriteSeqBuffer out;
  ASSERT_EQ(CAudioParamStorage::writeChange(r, out), nullptr);
  std::vector<uint8_t> expected = u32s(1, 2, 1, 1, 1, 0, 1, 0);
  appendF64(expected, 0.5);
  EXPECT_EQ(bytesOf(out), expected);
  ASSERT_EQ(expected.size(), 40u);

  // Non-zero flag words read back as set; the sender is the receiver's.
  expected[12] = 7;
  CMemoryReader reader(expected.data(), int32_t(expected.size()));
  CAudioParamChangeBuffer buffer;
  CAudioParamChange back;
  int receiver = 0;
  ASSERT_EQ(CAudioParamStorage::readChange(buffer, reader, back, &receiver), nullptr);
  EXPECT_EQ(back.group, 1u);
  EXPECT_EQ(back.first, 2u);
  EXPECT_TRUE(back.truncate);
  EXPECT_TRUE(back.singleGroup);
  EXPECT_FALSE(back.singleElement);
  EXPECT_EQ(back.sender, &receiver);
  EXPECT_EQ(back.values[0], 0.5);

  // Count 0 streams the head alone and reads back without values.
  CWriteSeqBuffer empty;
  ASSERT_EQ(CAudioParamStorage::writeChange(rec(0, 0, 0, false, nullptr), empty), nullptr);
  auto head = bytesOf(empty);
  EXPECT_EQ(head.size(), 32u);
  CMemoryReader r0(head.data(), 32);
  ASSERT_EQ(CAudioParamStorage::readChange(buffer, r0, back, nullptr), nullptr);
  EXPECT_EQ(back.values, nullptr);
}

TEST(ParamStorageTest, TextRecordRenumbersItsItems) {
  CAudioParamData items;
  for (int k = 1; k <= 7; ++k) items.addString(CString(std::to_string(k).c_str()));
  const double ids[] = {7, 3};
  CWriteSeqBuffer out;
  ASSERT_EQ(CAudioParamStorage::writeChange(rec(0, 0, 2, false, ids, kText1, &items), out),
            nullptr);
  std::vector<uint8_t> expected = u32s(0, 0, 2, 0, 1, 1, 0, 0, 1, 2, 2, 1, 1);
  appendStr(expected, "7");
  auto two = u32s(2, 1);
  expected.insert(expected.end(), two.begin(), two.end());
  appendStr(expected, "3");
  EXPECT_EQ(bytesOf(out), expected);

  CWriteSeqBuffer none;
  ASSERT_EQ(CAudioParamStorage::writeChange(rec(0, 0, 0, false, nullptr, kText1), none), nullptr);
  EXPECT_EQ(bytesOf(none), u32s(0, 0, 0, 0, 1, 1, 0, 0, 0));
}

TEST(ParamStorageTest, DamagedRecordsGiveErrors) {
  const double v[] = {1, 2};
  CWriteSeqBuffer out;
  ASSERT_EQ(CAudioParamStorage::writeChange(rec(0, 0, 2, false, v), out), nullptr);
  auto good = bytesOf(out);
  CAudioParamChangeBuffer buffer;
  CAudioParamChange back;
  for (size_t cut = 0; cut < good.size(); ++cut) {
    CMemoryReader reader(good.data(), int32_t(cut));
    EXPECT_NE(CAudioParamStorage::readChange(buffer, reader, back, nullptr), nullptr) << cut;
  }
  // Counts and groups that no parameter can hold are refused before anything is read.
  const std::vector<std::vector<uint8_t>> bad = {
      u32s(0, 0, 0xFFFFFFFFu, 0, 1, 0, 0, 0),    // count
      u32s(0, 0, 1000, 0, 0x100000u, 0, 0, 0),   // element size
      u32s(5000, 0, 1, 0, 1, 0, 0, 0),           // group
      u32s(0, 0xFFFFFFF0u, 100, 0, 1, 0, 0, 0),  // first + count
      u32s(0, 0, 1, 0, 2, 1, 0, 0),              // text with two values per element
      u32s(0, 0, 1, 0, 1, 9, 0, 0),              // data type
  };
  for (const auto& b : bad) {
    CMemoryReader reader(b.data(), int32_t(b.size()));
    EXPECT_NE(takeMessage(CAudioParamStorage::readChange(buffer, reader, back, nullptr)), "");
  }
  auto typeThree = u32s(0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 3);
  CMemoryReader reader(typeThree.data(), int32_t(typeThree.size()));
  EXPECT_EQ(takeMessage(CAudioParamStorage::readChange(buffer, reader, back, nullptr)),
            "Unknown data type 3 encountered");
}

TEST(ParamStorageTest, ItemContainerStreamForm) {
  CAudioParamData items;
  items.addString(CString("a"));
  items.addString(CString("b"));
  items.addString(CString("c"));
  items.addString(CString("d"));
  items.addString(CString("e"));
  items.removeItem(1);
  items.removeItem(3);
  items.removeItem(4);
  CByteBuffer raw;
  raw.resize(3);
  std::memcpy(raw.data(), "xyz", 3);
  EXPECT_EQ(items.lastId(), 5u);
  CWriteSeqBuffer out;
  ASSERT_EQ(items.save(out), nullptr);
  std::vector<uint8_t> expected = u32s(2, 2, 1);
  appendStr(expected, "b");
  auto five = u32s(5, 1);
  expected.insert(expected.end(), five.begin(), five.end());
  appendStr(expected, "e");
  EXPECT_EQ(bytesOf(out), expected);

  CAudioParamData back;
  CMemoryReader reader(expected.data(), int32_t(expected.size()));
  ASSERT_EQ(back.load(reader), nullptr);
  EXPECT_EQ(back.lastId(), 5u);
  EXPECT_EQ(back.addRaw(raw), 6u);
  EXPECT_EQ(raw.size(), 0u);
  EXPECT_EQ(str(back.getString(6)), "");  // a raw item has no text
  EXPECT_EQ(back.getRaw(6).size(), 3u);
  EXPECT_EQ(back.getRaw(2).size(), 0u);

  // One blank loads as the empty text, two blanks stay.
  std::vector<uint8_t> blanks = u32s(2, 1, 1);
  appendStr(blanks, " ");
  auto second = u32s(2, 1);
  blanks.insert(blanks.end(), second.begin(), second.end());
  appendStr(blanks, "  ");
  CMemoryReader rb(blanks.data(), int32_t(blanks.size()));
  ASSERT_EQ(back.load(rb), nullptr);
  EXPECT_EQ(str(back.getString(1)), "");
  EXPECT_EQ(str(back.getString(2)), "  ");

  // A raw item announcing more bytes than there are fails without a huge allocation.
  auto huge = u32s(1, 1, 2, 0x00FFFFFFu);
  CMemoryReader rh(huge.data(), int32_t(huge.size()));
  EXPECT_NE(back.load(rh), nullptr);
}

TEST(ParamStorageTest, DataSetOfOneGroup) {
  CAudioParamStorage s;
  const double half = 0.5;
  ASSERT_TRUE(s.applyChange(rec(kParamAllGroups, 0, 1, true, &half)));
  CWriteSeqBuffer out;
  ASSERT_EQ(s.save(out, -1), nullptr);
  std::vector<uint8_t> expected = u32s(1, 1, 0, 1, 1);
  appendF64(expected, 0.5);
  EXPECT_EQ(bytesOf(out), expected);
  EXPECT_EQ(expected.size(), 28u);

  const struct {
    std::vector<uint8_t> bytes;
    const char* message;
  } bad[] = {
      {u32s(2, 1, 0, 0), "Unsupported data set version 2."},
      {u32s(1, 2, 0, 0),
       "Unsupported storage format (esize=2, dtype=0; should be: esize=1, dtype=0)."},
      {u32s(1, 1, 0, 100000), "Unsupported group count 100000."},
      {u32s(1, 1, 0, 1, 0x7FFFFFFF), "Unsupported element count 2147483647."},
  };
  for (const auto& b : bad) {
    CMemoryReader reader(b.bytes.data(), int32_t(b.bytes.size()));
    EXPECT_EQ(takeMessage(s.load(reader)), b.message);
  }
  // A data set cut short leaves the store as it was.
  const double two[] = {1, 2};
  ASSERT_TRUE(s.applyChange(rec(1, 0, 2, true, two)));
  std::vector<uint8_t> cut = u32s(1, 1, 0, 1, 3);
  appendF64(cut, 9.0);
  CMemoryReader rc(cut.data(), int32_t(cut.size()));
  EXPECT_NE(s.load(rc), nullptr);
  EXPECT_EQ(groupOf(s, 1), (std::vector<double>{1, 2}));
}

TEST(ParamStorageTest, TextGroupSavedAloneLoadsAsGroupZero) {
  CAudioParamStorage s;
  CAudioParamData src;
  const double def = src.addString(CString("d"));
  ASSERT_TRUE(s.applyChange(rec(kParamAllGroups, 0, 1, true, &def, kText1, &src)));
  const double ids[] = {double(src.addString(CString("p"))), double(src.addString(CString("q")))};
  ASSERT_TRUE(s.applyChange(rec(1, 0, 2, true, ids, kText1, &src)));
  CWriteSeqBuffer out;
  ASSERT_EQ(s.save(out, 1), nullptr);
  auto bytes = bytesOf(out);
  CAudioParamStorage t;
  t.reset(kText1);
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(t.load(reader), nullptr);
  ASSERT_EQ(t.groupCount(), 1);
  ASSERT_EQ(t.elementCount(0), 2);
  EXPECT_EQ(str(t.items().getString(paramItemId(t.groupValues(0)[0]))), "p");
  EXPECT_EQ(str(t.items().getString(paramItemId(t.groupValues(0)[1]))), "q");
}

TEST(ParamStorageTest, ClampTakesLimitsInEitherOrder) {
  for (const auto& limits : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}}) {
    InfoFixture f("real", limits.first, limits.second);
    CAudioParamStorage s;
    const double vals[] = {9, -3, 0.5, std::nan(""), INFINITY, -INFINITY};
    ASSERT_TRUE(s.applyChange(rec(kParamAllGroups, 0, 6, true, vals)));
    s.clampToRange(f.info);
    EXPECT_EQ(groupOf(s, 0), (std::vector<double>{1.0, 0.0, 0.5, 0.0, 1.0, 0.0}));
  }
}

TEST(ParamStorageTest, StoredNaNTakesTheDescriptionDefault) {
  // Defaults per element (the first one beyond them); without any default the lower
  // limit.
  InfoFixture f("real", 0.0, 1.0);
  f.info.defaultValues.reset(kFloat1);
  const double defaults[] = {0.25, 0.75, 0.875};
  ASSERT_TRUE(f.info.defaultValues.applyChange(rec(kParamAllGroups, 0, 3, true, defaults)));
  f.info.defaultValues.copyFirstGroup();
  InfoFixture bare("real", 0.5, 1.0);
  const double nan = std::nan("");
  const double vals[] = {nan, 0.5, nan, -nan};
  for (const auto* info : {&f.info, &bare.info}) {
    CAudioParamStorage s;
    ASSERT_TRUE(s.applyChange(rec(kParamAllGroups, 0, 4, true, vals)));
    ASSERT_TRUE(s.applyChange(rec(1, 0, 2, true, vals)));
    s.clampToRange(*info);
    if (info == &f.info) {
      EXPECT_EQ(groupOf(s, 0), (std::vector<double>{0.25, 0.5, 0.875, 0.25}));
      EXPECT_EQ(groupOf(s, 1), (std::vector<double>{0.25, 0.5}));
    } else {
      EXPECT_EQ(groupOf(s, 0), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
      EXPECT_EQ(groupOf(s, 1), (std::vector<double>{0.5, 0.5}));
    }
  }
}

}  // namespace
}  // namespace zun::test
