// Export slots: ownership, names and their generation, shared records and consumers.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "CAudioVizSlotManager.h"
#include "CError.h"
#include "CWriteSeqBuffer.h"
#include "support/VizTestSupport.h"

namespace zun {
namespace {

using test::CountedMeter;
using CSlot = CAudioVizSlotManager::CSlot;

class VizSlots : public ::testing::Test {
protected:
  void SetUp() override { CountedMeter::live = 0; }
  void TearDown() override {
    manager.reset();
    EXPECT_EQ(CountedMeter::live, 0);
  }
  struct Owned {
    CAudioVizSlotManager* m = poolNew<CAudioVizSlotManager>();
    void reset() {
      poolDelete(m);
      m = nullptr;
    }
    ~Owned() { reset(); }
  } manager;
  CAudioVizSlotManager& slots() { return *manager.m; }

  void names(uint32_t id, std::initializer_list<std::pair<int32_t, const char*>> list) {
    CMap<int32_t, CString> map;
    for (const auto& [n, text] : list) map.findOrInsert(n)->value = CString(text);
    slots().setSlotNames(map, id);
  }
  std::vector<uint8_t> written() {
    CWriteSeqBuffer out;
    CError* e = slots().writeSlotNames(out);
    EXPECT_EQ(e, nullptr);
    CError::free(e);
    return test::bytesOf(out);
  }
  std::vector<double> read(CSlot* slot, uint32_t reader) {
    CArray<CAudioVizData*> got;
    slot->readRecords(CString("m"), reader, got);
    std::vector<double> times;
    for (CAudioVizData* r : got) {
      times.push_back(static_cast<CAudioVizDataMeter*>(r)->level);
      slot->giveBack(r);
    }
    return times;
  }
};

std::vector<uint8_t> nameBytes(std::initializer_list<std::pair<uint32_t, const char*>> list) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  u32(uint32_t(list.size()));
  for (const auto& [n, text] : list) {
    u32(n);
    u32(uint32_t(std::strlen(text)));
    b.insert(b.end(), text, text + std::strlen(text));
  }
  return b;
}

TEST_F(VizSlots, FirstClaimOwnsAndShownNameFollowsPublishingOrder) {
  EXPECT_EQ(written(), nameBytes({}));
  names(2, {{5, "two"}});
  names(1, {{5, "one"}, {7, "seven"}});
  CSlot* first = slots().claimSlot(5, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(slots().claimSlot(5, 2), nullptr);
  EXPECT_EQ(first->owner(), 1u);
  // Instance 2 published first, so its text is shown although instance 1 owns the slot.
  EXPECT_EQ(written(), nameBytes({{5, "two"}, {7, "seven"}}));
}

TEST_F(VizSlots, GenerationGrowsOnlyWhenAShownNameChanges) {
  struct Step {
    const char* what;
    std::function<void()> run;
    bool grows;
  };
  const Step steps[] = {
      {"first name of slot 5",
       [&] {
         names(1, {{5, "a"}});
       },
       true},
      {"second instance behind it",
       [&] {
         names(2, {{5, "b"}});
       },
       false},
      {"second instance renames its hidden entry",
       [&] {
         names(2, {{5, "c"}});
       },
       false},
      {"first instance renames the shown entry",
       [&] {
         names(1, {{5, "d"}});
       },
       true},
      {"same names again",
       [&] {
         names(1, {{5, "d"}});
       },
       false},
      {"claim and release by the hidden entry's instance",
       [&] {
         slots().claimSlot(5, 2);
         slots().releaseSlot(5, 2);
       },
       false},
      {"release by the shown entry's owner",
       [&] {
         slots().claimSlot(5, 1);
         slots().releaseSlot(5, 1);
       },
       true},
      {"release by a non-owner does nothing", [&] { slots().releaseSlot(5, 3); }, false},
  };
  for (const Step& s : steps) {
    const uint32_t before = slots().generation();
    s.run();
    EXPECT_EQ(slots().generation() != before, s.grows) << s.what;
  }
  EXPECT_EQ(written(), nameBytes({}));
}

TEST_F(VizSlots, SlotNumbersOutsideTheTableAreRefused) {
  for (int32_t n : {-1, 48, 1000}) {
    EXPECT_EQ(slots().claimSlot(n, 1), nullptr) << n;
    slots().releaseSlot(n, 1);
    slots().addConsumer(n, CString("m"));
    EXPECT_EQ(slots().slot(n), nullptr);
  }
  names(1, {{48, "x"}, {-2, "y"}});
  EXPECT_EQ(written(), nameBytes({}));
}

TEST_F(VizSlots, RecordsLeaveWhenEveryExpectedReaderTookThem) {
  CSlot* slot = slots().claimSlot(3, 1);
  slot->put(CString("m"), test::meter(0, 0, 1.0), 2, 0.0);
  EXPECT_EQ(read(slot, 10), std::vector<double>{1.0});
  EXPECT_EQ(read(slot, 10), std::vector<double>{});
  EXPECT_EQ(slot->recordCount(CString("m")), 1);
  EXPECT_EQ(read(slot, 11), std::vector<double>{1.0});
  EXPECT_EQ(slot->recordCount(CString("m")), 0);
}

TEST_F(VizSlots, ReadersGetNewRecordsNewestFirst) {
  CSlot* slot = slots().claimSlot(3, 1);
  for (double level : {1.0, 2.0, 3.0}) slot->put(CString("m"), test::meter(0, 0, level), 2, 0.0);
  EXPECT_EQ(read(slot, 10), (std::vector<double>{3.0, 2.0, 1.0}));
  EXPECT_EQ(read(slot, 10), std::vector<double>{});
  slot->put(CString("m"), test::meter(0, 0, 4.0), 2, 0.0);
  EXPECT_EQ(read(slot, 10), std::vector<double>{4.0});
  EXPECT_EQ(read(slot, 11), (std::vector<double>{4.0, 3.0, 2.0, 1.0}));
}

TEST_F(VizSlots, RecordsExpireAfterThreeQuartersOfASecond) {
  CSlot* slot = slots().claimSlot(3, 1);
  slot->put(CString("m"), test::meter(0, 0), 1, 2.0);
  slot->expire(2.75);
  EXPECT_EQ(slot->recordCount(CString("m")), 1);
  slot->expire(2.7500001);
  EXPECT_EQ(slot->recordCount(CString("m")), 0);
}

TEST_F(VizSlots, ARecordHeldByAReaderOutlivesItsSlot) {
  CSlot* slot = slots().claimSlot(3, 1);
  slot->put(CString("m"), test::meter(0, 0, 1.0), 2, 0.0);
  CArray<CAudioVizData*> got;
  slot->readRecords(CString("m"), 10, got);
  slots().releaseSlot(3, 1);
  EXPECT_EQ(CountedMeter::live, 1);
  EXPECT_EQ(got[0]->refCount, 1u);
  slot->giveBack(got[0]);
  EXPECT_EQ(CountedMeter::live, 0);
}

TEST_F(VizSlots, ConsumerChangesReachTheOwnerOncePerTake) {
  CSlot* slot = slots().slot(4);
  slots().addConsumer(4, CString("a"));
  slots().removeConsumer(4, CString("a"));
  EXPECT_EQ(slot->takePendingConsumers(), nullptr);

  slots().addConsumer(4, CString("a"));
  slots().addConsumer(4, CString("a"));
  slots().addConsumer(4, CString("b"));
  CAudioVizSlotManager::CCountMap* changes = slot->takePendingConsumers();
  ASSERT_NE(changes, nullptr);
  slot->applyConsumers(*changes);
  poolDelete(changes);
  EXPECT_EQ(slot->takePendingConsumers(), nullptr);
  ASSERT_NE(slot->consumers(), nullptr);
  EXPECT_EQ(slot->consumers()->find(CString("a"))->value, 2);
  EXPECT_EQ(slot->consumers()->find(CString("b"))->value, 1);

  slots().removeConsumer(4, CString("b"));
  changes = slot->takePendingConsumers();
  slot->applyConsumers(*changes);
  poolDelete(changes);
  EXPECT_EQ(slot->consumers()->find(CString("b")), nullptr);
}

}  // namespace
}  // namespace zun
