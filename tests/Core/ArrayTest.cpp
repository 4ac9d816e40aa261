#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CArray.h"

namespace zun {
namespace {

using Pool = CZunMemAllocator;

// Capacities after appending one element at a time, written out independently of the
// growth rule.
const std::vector<int32_t> kGrowth = {1, 2, 4, 7, 12, 20, 33, 54, 88, 144, 235, 382, 621, 1010};

template <size_t Size>
struct Element {
  uint8_t bytes[Size];
};

// Appends elements one at a time and reports each capacity reached and the capacity at
// which the array left its inline storage; checks the contents survive every move.
template <typename A>
void appendAll(A& array, int count, std::vector<int32_t>& capacities, int32_t& leftInlineAt) {
  using T = std::remove_reference_t<decltype(array[0])>;
  leftInlineAt = -1;
  for (int i = 0; i < count; ++i) {
    int32_t before = array.capacity();
    T* slot = array.add();
    std::memset(static_cast<void*>(slot), i & 0xFF, sizeof(T));
    if (array.capacity() != before) capacities.push_back(array.capacity());
    if (leftInlineAt < 0 && !array.usesInlineStorage()) leftInlineAt = array.capacity();
    for (int j = 0; j <= i; ++j) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(&array[j]);
      for (size_t b = 0; b < sizeof(T); ++b) ASSERT_EQ(bytes[b], j & 0xFF) << "element " << j;
    }
  }
  EXPECT_EQ(array.count(), count);
}

TEST(Array, NewArrayHasNoStorage) {
  CArray<int32_t> array;
  EXPECT_EQ(array.capacity(), 0);
  EXPECT_EQ(array.count(), 0);
  EXPECT_EQ(array.data(), nullptr);
  array.setCapacity(0);
  EXPECT_TRUE(array.usesInlineStorage());
  EXPECT_EQ(array.capacity(), 0);
}

TEST(Array, GrowthAndLeavingInlineStoragePerElementSize) {
  std::vector<int32_t> capacities;
  int32_t leftAt;

  // {inline elements, capacity at which the storage moves to a pool block}
  {
    CArray<uint8_t> bytes;
    EXPECT_EQ(bytes.kInlineCount, 64);
    appendAll(bytes, 1010, capacities, leftAt);
    EXPECT_EQ(capacities, kGrowth);
    EXPECT_EQ(leftAt, 88);
  }
  {
    CArray<int32_t> words;
    EXPECT_EQ(words.kInlineCount, 16);
    capacities.clear();
    appendAll(words, 100, capacities, leftAt);
    EXPECT_EQ(leftAt, 20);
  }
  {
    CArray<int32_t, 12> code;
    capacities.clear();
    appendAll(code, 30, capacities, leftAt);
    EXPECT_EQ(leftAt, 20);
  }
  {
    CArray<int32_t, 3> dependants;
    capacities.clear();
    appendAll(dependants, 10, capacities, leftAt);
    EXPECT_EQ(leftAt, 4);
  }
  {
    CArray<void*> pointers;
    EXPECT_EQ(pointers.kInlineCount, 8);
    capacities.clear();
    appendAll(pointers, 1010, capacities, leftAt);
    EXPECT_EQ(capacities, kGrowth);
    EXPECT_EQ(leftAt, 12);
  }
  {
    CArray<Element<16>> pairs;
    EXPECT_EQ(pairs.kInlineCount, 4);
    capacities.clear();
    appendAll(pairs, 30, capacities, leftAt);
    EXPECT_EQ(leftAt, 7);
  }
  {
    CArray<Element<24>> triples;
    EXPECT_EQ(triples.kInlineCount, 2);
    capacities.clear();
    appendAll(triples, 30, capacities, leftAt);
    EXPECT_EQ(leftAt, 4);
  }
  {
    CArray<Element<48>, 1> calls;
    capacities.clear();
    appendAll(calls, 10, capacities, leftAt);
    EXPECT_EQ(leftAt, 2);
  }
}

TEST(Array, LeavingInlineStorageTakesABlockOfTheExactCapacity) {
  CArray<void*> pointers;
  for (int i = 0; i < 7; ++i) *pointers.add() = &pointers;
  EXPECT_TRUE(pointers.usesInlineStorage());
  EXPECT_EQ(pointers.capacity(), 7);
  *pointers.add() = nullptr;  // the eighth
  EXPECT_EQ(pointers.capacity(), 12);
  EXPECT_EQ(Pool::capacityOf(pointers.data()), 96u);

  CArray<Element<16>> pairs;
  for (int i = 0; i < 5; ++i) pairs.add();
  EXPECT_EQ(pairs.capacity(), 7);
  EXPECT_EQ(Pool::capacityOf(pairs.data()), 112u);

  // 1010 pointers need 8080 bytes: a large block.
  CArray<void*> many;
  many.setCount(1000);
  EXPECT_EQ(many.capacity(), 1010);
  EXPECT_EQ(Pool::classOf(many.data()), 255);
  EXPECT_EQ(Pool::capacityOf(many.data()), 8080u);
}

TEST(Array, SetCapacityIsExactKeepsContentsAndNeverReturnsInline) {
  CArray<int64_t> array;
  array.setCount(20);
  for (int i = 0; i < 20; ++i) array[i] = i * 7;
  ASSERT_FALSE(array.usesInlineStorage());

  array.setCapacity(3);
  EXPECT_EQ(array.capacity(), 3);
  EXPECT_EQ(array.count(), 3);  // the elements past the capacity are gone
  EXPECT_FALSE(array.usesInlineStorage());
  EXPECT_EQ(Pool::capacityOf(array.data()), 32u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(array[i], i * 7);

  array.setCapacity(0);
  EXPECT_FALSE(array.usesInlineStorage());
  EXPECT_EQ(Pool::capacityOf(array.data()), 16u);
  array.clear();

  // Inline storage: a capacity that fits moves nothing.
  CArray<int64_t> small;
  small.setCapacity(5);
  int64_t* inlineData = small.data();
  small.setCapacity(8);
  EXPECT_EQ(small.data(), inlineData);
  small.setCapacity(-1);  // ignored
  EXPECT_EQ(small.capacity(), 8);
}

// A capacity below the count drops the elements past it, so the count never runs ahead
// of the storage and the next add lands inside the block (ASan reports an overflow).
TEST(Array, ShrinkingBelowTheCountTruncatesIt) {
  for (int32_t shrinkTo : {0, 4, 39}) {
    CArray<int32_t> array;
    for (int32_t i = 0; i < 40; ++i) *array.add() = i;
    array.setCapacity(shrinkTo);
    EXPECT_EQ(array.capacity(), shrinkTo);
    ASSERT_EQ(array.count(), shrinkTo);
    for (int32_t i = 0; i < shrinkTo; ++i) EXPECT_EQ(array[i], i);
    for (int32_t i = 0; i < 20; ++i) *array.add() = 100 + i;
    ASSERT_EQ(array.count(), shrinkTo + 20);
    EXPECT_LE(array.count(), array.capacity());
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(array[shrinkTo + i], 100 + i);
  }
  // Growing or shrinking above the count keeps every element.
  CArray<int32_t> array;
  for (int32_t i = 0; i < 10; ++i) *array.add() = i;
  array.setCapacity(12);
  EXPECT_EQ(array.count(), 10);
  array.setCapacity(-1);
  EXPECT_EQ(array.count(), 10);
  EXPECT_EQ(array.capacity(), 12);
}

TEST(Array, AddOfAnElementOfTheSameArraySurvivesTheMove) {
  CArray<int64_t> array;
  for (int i = 0; i < 7; ++i) array.add(100 + i);
  ASSERT_EQ(array.count(), array.capacity());
  ASSERT_TRUE(array.usesInlineStorage());
  array.add(array[3]);  // the add moves the storage out of the inline buffer
  EXPECT_FALSE(array.usesInlineStorage());
  EXPECT_EQ(array[7], 103);
}

TEST(Array, RemoveAtKeepsOrder) {
  CArray<int32_t> array;
  for (int i = 0; i < 5; ++i) array.add(i);
  array.removeAt(1);
  array.removeAt(3);
  array.removeAt(7);
  array.removeAt(-1);
  EXPECT_EQ(std::vector<int32_t>(array.begin(), array.end()), (std::vector<int32_t>{0, 2, 3}));
}

TEST(ByteBuffer, SizeIsCapacityAndStorageFollowsIt) {
  CByteBuffer buffer;
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.data(), nullptr);

  struct Case {
    uint32_t size;
    bool inlineStorage;
    size_t blockCapacity;  // of the heap block
  };
  const Case cases[] = {
      {64, true, 0}, {65, false, 80}, {5000, false, 5000}, {10, true, 0}, {0, true, 0}};
  for (const Case& c : cases) {
    buffer.resize(c.size);
    EXPECT_EQ(buffer.size(), c.size);
    EXPECT_EQ(buffer.usesInlineStorage(), c.inlineStorage) << c.size;
    if (!c.inlineStorage) {
      EXPECT_EQ(Pool::capacityOf(buffer.data()), c.blockCapacity);
    }
    std::memset(buffer.data(), 0x11, c.size);
  }
  buffer.clear();
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.data(), nullptr);
}

TEST(ByteBuffer, SetCapacityKeepsTheBytes) {
  CByteBuffer buffer;
  buffer.setCapacity(40);
  EXPECT_TRUE(buffer.usesInlineStorage());
  for (uint32_t i = 0; i < 40; ++i) buffer.data()[i] = uint8_t(i);
  buffer.setCapacity(300);
  EXPECT_FALSE(buffer.usesInlineStorage());
  for (uint32_t i = 40; i < 300; ++i) buffer.data()[i] = uint8_t(i);
  buffer.setCapacity(20);
  EXPECT_FALSE(buffer.usesInlineStorage());  // only resize returns to the inline bytes
  EXPECT_EQ(buffer.size(), 20u);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(buffer.data()[i], i);
}

TEST(ByteBuffer, CopiesAreDeepAndSelfAssignmentKeepsTheBytes) {
  for (uint32_t size : {0u, 5u, 200u}) {
    CByteBuffer a;
    a.resize(size);
    for (uint32_t i = 0; i < size; ++i) a.data()[i] = uint8_t(i * 3);
    CByteBuffer b(a);
    ASSERT_EQ(b.size(), size);
    if (size) {
      EXPECT_NE(b.data(), a.data());
    }
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(b.data()[i], uint8_t(i * 3));
    CByteBuffer& self = b;
    b = self;
    ASSERT_EQ(b.size(), size);
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(b.data()[i], uint8_t(i * 3));
    CByteBuffer empty;
    b = empty;
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.data(), nullptr);
  }
}

// Records destruction order.
std::vector<int> g_destroyed;

struct Tracked {
  explicit Tracked(int id) : id(id) {}
  ~Tracked() { g_destroyed.push_back(id); }
  int id;
};

TEST(PtrList, DeletesOwnedObjectsFromLastToFirstSkippingNulls) {
  g_destroyed.clear();
  {
    CPtrList<Tracked> list;
    for (int i = 0; i < 10; ++i) *list.add() = i == 4 ? nullptr : poolNew<Tracked>(i);
  }
  EXPECT_EQ(g_destroyed, (std::vector<int>{9, 8, 7, 6, 5, 3, 2, 1, 0}));

  g_destroyed.clear();
  CPtrList<Tracked> list;
  for (int i = 0; i < 6; ++i) *list.add() = poolNew<Tracked>(i);
  CPtrList<Tracked>::deleteRange(list.data(), list.count(), 3);
  list.setCount(3);
  EXPECT_EQ(g_destroyed, (std::vector<int>{5, 4, 3}));
}

// The objects past a smaller capacity are owned too: they are deleted, never leaked
// (LeakSanitizer) or left behind the count.
TEST(PtrList, ShrinkingBelowTheCountDeletesTheDroppedObjects) {
  g_destroyed.clear();
  CPtrList<Tracked> list;
  for (int i = 0; i < 10; ++i) *list.add() = i == 6 ? nullptr : poolNew<Tracked>(i);
  list.setCapacity(3);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(g_destroyed, (std::vector<int>{9, 8, 7, 5, 4, 3}));
  *list.add() = poolNew<Tracked>(42);
  EXPECT_EQ(list.count(), 4);
  EXPECT_EQ(list[3]->id, 42);
}

struct Base1 {
  virtual ~Base1() = default;
  int64_t a = 1;
};
struct Base2 {
  virtual ~Base2() = default;
  int64_t b = 2;
};
struct Both : Base1, Base2 {
  ~Both() override { g_destroyed.push_back(99); }
};

// An owned object deleted through a second base class gives back the block it was
// made in (ASan reports a wrong block).
TEST(PtrList, DeletingThroughASecondBaseFreesTheWholeBlock) {
  g_destroyed.clear();
  {
    CPtrList<Base2> list;
    Both* both = poolNew<Both>();
    Base2* asBase2 = both;
    ASSERT_NE(static_cast<void*>(asBase2), static_cast<void*>(both));
    *list.add() = asBase2;
  }
  EXPECT_EQ(g_destroyed, std::vector<int>{99});
}

}  // namespace
}  // namespace zun
