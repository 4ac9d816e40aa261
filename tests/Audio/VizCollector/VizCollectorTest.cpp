// The visualisation collector: listener counts at render blocks, the enable parameters,
// queues and requests, slot names, and export through the slots.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CAudioVizCollector.h"
#include "CAudioVizDataBody.h"
#include "CMemoryReader.h"
#include "CError.h"
#include "CUpdateNotifier.h"
#include "CWriteSeqBuffer.h"
#include "support/VizCollectorTestSupport.h"

namespace zun {
namespace {

using test::CountedMeter;
using test::meter;
using test::VizInstance;

class VizCollector : public ::testing::Test {
protected:
  void SetUp() override { CountedMeter::live = 0; }
  void TearDown() override { EXPECT_EQ(CountedMeter::live, 0); }
};

TEST_F(VizCollector, RecordsWithoutListenersAreDeleted) {
  VizInstance a(false);
  auto* source = a.viz->acquireSource(CString("m"));
  EXPECT_EQ(a.viz->acquireSource(CString("m")), source);
  a.viz->putData(source, meter(0, 0.1));
  EXPECT_EQ(CountedMeter::live, 0);
  EXPECT_TRUE(a.request().records.empty());
}

TEST_F(VizCollector, ListenersCountFromTheNextRenderBlock) {
  VizInstance a(false);
  auto* source = a.viz->acquireSource(CString("m"));
  // A listener added and removed before the block leaves the parameter untouched.
  a.viz->addLocalListener(source);
  a.viz->removeLocalListener(source);
  a.renderBlock();
  EXPECT_EQ(source->listeners, 0);
  EXPECT_FALSE(a.enableHasValues("m"));

  a.viz->addLocalListener(source);
  a.viz->putData(source, meter(0, 0.1));  // before the block: nobody listens yet
  EXPECT_EQ(CountedMeter::live, 0);
  a.renderBlock();
  EXPECT_EQ(source->listeners, 1);
  EXPECT_EQ(a.enableValue("m"), 1.0);
}

TEST_F(VizCollector, TheLastListenerSwitchesTheSourceOffAndDropsItsQueue) {
  VizInstance a(false);
  auto* source = a.viz->acquireSource(CString("m"));
  a.viz->addLocalListener(source);
  a.viz->addLocalListener(source);
  a.renderBlock();
  a.viz->putData(source, meter(0, 0.1));
  a.viz->putData(source, meter(0, 0.2));

  a.viz->removeLocalListener(source);
  a.renderBlock();
  EXPECT_EQ(a.enableValue("m"), 1.0);
  EXPECT_EQ(CountedMeter::live, 2);

  a.viz->removeLocalListener(source);
  a.renderBlock();
  EXPECT_EQ(a.enableValue("m"), 0.0);
  EXPECT_EQ(CountedMeter::live, 0);
  EXPECT_TRUE(a.request().records.empty());
  // Removing more than were added never counts below zero.
  a.viz->removeLocalListener(source);
  a.renderBlock();
  EXPECT_EQ(source->listeners, 0);
}

TEST_F(VizCollector, ARequestTakesEverythingQueuedAndAFullQueueKeepsTheNewest) {
  VizInstance a(false);
  auto* m = a.viz->acquireSource(CString("m"));
  auto* n = a.viz->acquireSource(CString("n"));
  a.viz->addLocalListener(m);
  a.viz->addLocalListener(n);
  a.renderBlock(2.5);
  for (int i = 0; i < 1030; ++i) a.viz->putData(m, meter(0, i));
  a.viz->putData(n, meter(1, 7.0));

  VizInstance::Body body = a.request(60.0);
  EXPECT_EQ(body.now, 2.5);
  EXPECT_EQ(a.env->requestedVizRate, 60.0);
  ASSERT_EQ(body.records.size(), 1025u);
  int fromM = 0;
  for (const auto& r : body.records) {
    if (r.name != "m") continue;
    EXPECT_EQ(r.time, 6.0 + fromM) << fromM;  // the 1024 newest, oldest first
    EXPECT_EQ(r.exportSlot, CAudioVizData::kOwnInstance);
    ++fromM;
  }
  EXPECT_EQ(fromM, 1024);
  // A second editor polling right after gets nothing: the first one took it all.
  EXPECT_TRUE(a.request().records.empty());
}

TEST_F(VizCollector, AnEmptyRequestWithoutExportingIsTwelveBytes) {
  VizInstance a(false);
  EXPECT_EQ(a.request().bytes, 12u);
  CWriteSeqBuffer out;
  CError* e = a.viz->writeExportSlotNames(out);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(test::bytesOf(out), std::vector<uint8_t>(4, 0));
}

struct CountingListener : CUpdateListener {
  int calls = 0;
  ~CountingListener() override { detach(); }
  void onUpdate(const void*) override { ++calls; }
};

TEST_F(VizCollector, TheFirstExportingRequestAnnouncesTheSlotNames) {
  VizInstance a(true);
  CountingListener listener;
  listener.attach(a.viz, nullptr);
  a.request();
  EXPECT_EQ(listener.calls, 1);
  a.request();
  EXPECT_EQ(listener.calls, 1);
}

std::string shownName(VizInstance& a, int32_t slot) {
  CWriteSeqBuffer out;
  CError::free(a.viz->writeExportSlotNames(out));
  const std::vector<uint8_t> b = test::bytesOf(out);
  uint32_t count = 0;
  std::memcpy(&count, b.data(), 4);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = 0, length = 0;
    std::memcpy(&n, b.data() + at, 4);
    std::memcpy(&length, b.data() + at + 4, 4);
    std::string text(reinterpret_cast<const char*>(b.data()) + at + 8, length);
    at += 8 + length;
    if (int32_t(n) == slot) return text;
  }
  return "";
}

TEST_F(VizCollector, SlotNamesAreBuiltFromTheNameParameters) {
  struct Case {
    const char* what;
    const char* instance;
    const char* track;
    const char* group;
    const char* expected;
  };
  const Case cases[] = {
      {"instance name", "Kick", "Track", "1", "3: Kick (1)`opt1=2`opt2=0"},
      {"track name when the instance has none", "", "Dr`ums", "1", "3: Dr'ums (1)`opt1=2`opt2=0"},
      {"accents in every piece", "K`ick", "", "G`1", "3: K'ick (G'1)`opt1=2`opt2=0"},
  };
  for (const Case& c : cases) {
    VizInstance a(true);
    a.setText("plugin.modMain.instance-name", 0, c.instance);
    a.setText("plugin.modMain.host-track-name", 0, c.track);
    a.setText("plugin.modMain.io-params.group-names", 0, c.group);
    a.setOption(1, 0, 2);
    a.setOption(2, 0, 0);
    a.setSlotParam(0, 3);
    EXPECT_EQ(shownName(a, 2), c.expected) << c.what;
  }
}

TEST_F(VizCollector, ExportSlotParameterOutsideTheTableChoosesNoSlot) {
  VizInstance a(true);
  for (double v : {49.0, -3.0, 1000.0}) {
    a.setSlotParam(0, v);
    a.renderBlock();
    EXPECT_EQ(a.viz->heldExportSlot(0), -1) << v;
    EXPECT_FALSE(a.viz->isClaimPending());
  }
}

TEST_F(VizCollector, ListenersInAnotherInstanceReceiveTheExportedRecords) {
  VizInstance exporter(true);
  VizInstance reader(true);
  exporter.setSlotParam(1, 11);  // group 1 into slot number 10
  exporter.renderBlock(1.0);
  ASSERT_EQ(exporter.viz->heldExportSlot(1), 10);
  auto* source = exporter.viz->acquireSource(CString("m"));

  reader.viz->addSlotListener(10, CString("m"));
  reader.request();  // takes the listener over on the reader's side
  exporter.renderBlock(1.0);
  EXPECT_EQ(source->listeners, 1);
  EXPECT_EQ(source->slotListenersPerGroup[1], 1);
  EXPECT_EQ(exporter.enableValue("m"), 1.0);

  exporter.viz->putData(source, meter(1, 0.9, 0.25));
  exporter.viz->putData(source, meter(0, 0.9, 0.5));  // group 0 is not exported
  EXPECT_EQ(CountedMeter::live, 1);
  EXPECT_TRUE(exporter.request().records.empty());

  VizInstance::Body body = reader.request();
  ASSERT_EQ(body.records.size(), 1u);
  EXPECT_EQ(body.records[0].name, "m");
  EXPECT_EQ(body.records[0].time, 0.0);
  EXPECT_EQ(body.records[0].exportSlot, 10u);
  EXPECT_EQ(body.records[0].level, 0.25);
  EXPECT_EQ(CountedMeter::live, 0);

  // A local listener too: the slot gets a copy and the own queue the record.
  auto* local = exporter.viz->acquireSource(CString("m"));
  exporter.viz->addLocalListener(local);
  exporter.renderBlock(1.0);
  exporter.viz->putData(source, meter(1, 0.95, 0.75));
  EXPECT_EQ(exporter.request().records.size(), 1u);
  EXPECT_EQ(reader.request().records.size(), 1u);

  // The reader stops listening: the source keeps only its local listener.
  reader.viz->removeSlotListener(10, CString("m"));
  reader.request();
  exporter.renderBlock(1.0);
  EXPECT_EQ(source->listeners, 1);
  EXPECT_EQ(source->slotListeners, 0);
}

TEST_F(VizCollector, ReleasingAnExportSlotSubtractsItsListeners) {
  VizInstance exporter(true);
  VizInstance reader(true);
  exporter.setSlotParam(0, 3);
  exporter.renderBlock();
  reader.viz->addSlotListener(2, CString("m"));
  exporter.renderBlock();
  auto* source = exporter.viz->acquireSource(CString("m"));
  EXPECT_EQ(source->listeners, 1);
  exporter.viz->putData(source, meter(0, 0.1));
  EXPECT_EQ(CountedMeter::live, 1);

  exporter.setSlotParam(0, 0);
  EXPECT_EQ(exporter.viz->heldExportSlot(0), 2);  // only at the next block
  exporter.renderBlock();
  EXPECT_EQ(exporter.viz->heldExportSlot(0), -1);
  EXPECT_EQ(source->listeners, 0);
  EXPECT_EQ(exporter.enableValue("m"), 0.0);
  EXPECT_EQ(CountedMeter::live, 0);
  reader.viz->removeSlotListener(2, CString("m"));
}

TEST_F(VizCollector, ASecondClaimOfTheSameSlotWaitsForItsRelease) {
  VizInstance first(true);
  VizInstance second(true);
  first.setSlotParam(0, 20);
  first.renderBlock();
  second.setSlotParam(0, 20);
  second.renderBlock();
  EXPECT_EQ(first.viz->heldExportSlot(0), 19);
  EXPECT_EQ(second.viz->heldExportSlot(0), -1);
  EXPECT_TRUE(second.viz->isClaimPending());
  second.renderBlock();
  EXPECT_TRUE(second.viz->isClaimPending());

  // The first instance's entry is the shown one: its release grows the generation.
  first.setSlotParam(0, 0);
  first.renderBlock();
  second.renderBlock();
  EXPECT_EQ(second.viz->heldExportSlot(0), 19);
  EXPECT_FALSE(second.viz->isClaimPending());
}

TEST_F(VizCollector, ClearingDropsQueuedAndExportedRecords) {
  VizInstance exporter(true);
  VizInstance reader(true);
  exporter.setSlotParam(0, 30);
  exporter.renderBlock();
  reader.viz->addSlotListener(29, CString("m"));
  auto* source = exporter.viz->acquireSource(CString("m"));
  exporter.viz->addLocalListener(source);
  exporter.renderBlock();
  exporter.viz->putData(source, meter(0, 0.1));
  EXPECT_EQ(CountedMeter::live, 1);  // the clone in the slot is a plain meter
  exporter.viz->clearData();
  EXPECT_EQ(CountedMeter::live, 0);
  reader.request();
  EXPECT_TRUE(reader.request().records.empty());
  reader.viz->removeSlotListener(29, CString("m"));
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

struct CollectingSink : CAudioVizDataBody::CSink {
  std::vector<std::pair<std::string, double>> got;
  void onRecord(const CString& name, CAudioVizData* record) override {
    got.emplace_back(test::str(name), record->time);
    poolDelete(record);
  }
};

TEST_F(VizCollector, TheBodyReaderReadsWhatTheCollectorWrites) {
  VizInstance a(false);
  auto* m = a.viz->acquireSource(CString("m"));
  a.viz->addLocalListener(m);
  a.renderBlock(3.0);
  a.viz->putData(m, meter(0, 1.0));
  a.viz->putData(m, meter(0, 2.0));
  CWriteSeqBuffer out;
  ASSERT_EQ(a.viz->collectData(out, 30.0), nullptr);
  const std::vector<uint8_t> bytes = test::bytesOf(out);

  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  CollectingSink sink;
  double now = 0.0;
  ASSERT_EQ(CAudioVizDataBody::read(in, now, sink), nullptr);
  EXPECT_EQ(now, 3.0);
  EXPECT_EQ(sink.got, (std::vector<std::pair<std::string, double>>{{"m", 1.0}, {"m", 2.0}}));

  // Cut anywhere before the terminator, or with a group count far beyond the records
  // present, the body fails instead of reading on or allocating for the count.
  for (size_t cut : {size_t(4), size_t(13), bytes.size() - 1}) {
    CMemoryReader shortIn(bytes.data(), int32_t(cut));
    CollectingSink partial;
    CError* e = CAudioVizDataBody::read(shortIn, now, partial);
    EXPECT_NE(e, nullptr) << cut;
    CError::free(e);
  }
  std::vector<uint8_t> inflated = bytes;
  const uint32_t huge = 0x7FFFFFFF;
  std::memcpy(inflated.data() + 8, &huge, 4);
  CMemoryReader hugeIn(inflated.data(), int32_t(inflated.size()));
  CollectingSink partial;
  CError* e = CAudioVizDataBody::read(hugeIn, now, partial);
  EXPECT_NE(e, nullptr);
  CError::free(e);
  EXPECT_EQ(partial.got.size(), 2u);
}

TEST_F(VizCollector, SlotNameBodiesReadBackAndRefuseSlotsOutsideTheTable) {
  VizInstance a(true);
  a.setText("plugin.modMain.instance-name", 0, "Snare");
  a.setSlotParam(0, 48);
  CWriteSeqBuffer out;
  ASSERT_EQ(a.viz->writeExportSlotNames(out), nullptr);
  std::vector<uint8_t> bytes = test::bytesOf(out);
  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  CMap<int32_t, CString> names;
  ASSERT_EQ(CAudioVizDataBody::readSlotNames(in, names), nullptr);
  ASSERT_NE(names.find(47), nullptr);
  EXPECT_EQ(test::str(names.find(47)->value).rfind("48: Snare (", 0), 0u);

  const uint8_t bad[] = {1, 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0};
  CMemoryReader badIn(bad, int32_t(sizeof bad));
  CError* e = CAudioVizDataBody::readSlotNames(badIn, names);
  EXPECT_NE(e, nullptr);
  CError::free(e);
  EXPECT_NE(names.find(47), nullptr);
}

}  // namespace
}  // namespace zun
