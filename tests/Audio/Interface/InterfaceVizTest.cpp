// Visualisation listens of editors through the audio side: counted by the collector at
// the next render block, records returned with "viz-data" to the asking client, export
// slot names on request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAudioVizDataBody.h"
#include "CMemoryReader.h"
#include "CZunMemAllocator.h"
#include "support/InterfaceTestSupport.h"

namespace zun {
namespace {

using test::audio_side::Instance;
using test::audio_side::msg;
using test::audio_side::nameOf;

constexpr uint32_t kListen1 = (1u << 16) + 1;

struct Collected : CAudioVizDataBody::CSink {
  std::vector<std::pair<std::string, double>> records;  // name, level
  void onRecord(const CString& name, CAudioVizData* record) override {
    const auto* meter = dynamic_cast<CAudioVizDataMeter*>(record);
    records.emplace_back(test::str(name), meter ? meter->level : -1.0);
    poolDelete(record);
  }
};

// Reads a "viz-data" message's body.
Collected body(const std::vector<uint8_t>& message) {
  CMemoryReader in(message.data(), int32_t(message.size()));
  CString name;
  EXPECT_EQ(in.readString(name), nullptr);
  EXPECT_EQ(test::str(name), "viz-data");
  Collected c;
  double now = -1;
  EXPECT_EQ(test::takeMessage(CAudioVizDataBody::read(in, now, c)), "");
  return c;
}

CAudioVizDataMeter* meter(double level) {
  auto* m = poolNew<CAudioVizDataMeter>();
  m->level = level;
  m->peak = level;
  return m;
}

TEST(InterfaceViz, OwnSourceListensAreCountedAndRecordsGoToTheAskingClient) {
  Instance in;
  // No meter has produced this name yet: the listen creates the source.
  ASSERT_EQ(in.send(1, msg("listen-viz").i32(-1).str("modMeterOut").u32(kListen1)), "");
  ASSERT_EQ(in.send(1, msg("listen-viz").i32(-1).str("modMeterOut").u32(kListen1)), "");
  CAudioVizCollector::CSource* source = in.viz->acquireSource(CString("modMeterOut"));
  EXPECT_EQ(source->listeners, 0);  // counted by the render thread only
  in.renderBlock(1.0);
  EXPECT_EQ(source->listeners, 1);

  in.viz->putData(source, meter(0.25));
  in.viz->putData(source, meter(0.5));
  ASSERT_EQ(in.send(1, msg("request-viz-data").u32(1).f64(30.0)), "");
  const auto got = in.take(1);
  ASSERT_EQ(got.size(), 1u);
  const Collected c = body(got[0]);
  EXPECT_EQ(c.records, (std::vector<std::pair<std::string, double>>{{"modMeterOut", 0.25},
                                                                    {"modMeterOut", 0.5}}));
  for (uint32_t other : {0u, 2u, 3u}) EXPECT_TRUE(in.take(other).empty()) << other;

  // Nothing queued: the body is the time and the terminating count.
  ASSERT_EQ(in.send(1, msg("request-viz-data").u32(1).f64(30.0)), "");
  EXPECT_TRUE(body(in.take(1).at(0)).records.empty());

  ASSERT_EQ(in.send(1, msg("unlisten-viz").u32(kListen1)), "");
  ASSERT_EQ(in.send(1, msg("unlisten-viz").u32(kListen1)), "");
  in.renderBlock(2.0);
  EXPECT_EQ(source->listeners, 0);
  EXPECT_EQ(in.base->vizListenCount(), 0);
}

TEST(InterfaceViz, TeardownWithdrawsTheListens) {
  Instance in;
  ASSERT_EQ(in.send(1, msg("listen-viz").i32(-1).str("modMeterOut").u32(kListen1)), "");
  ASSERT_EQ(in.send(1, msg("listen-viz").i32(5).str("modMeterOut").u32(kListen1 + 1)), "");
  in.renderBlock(1.0);
  CAudioVizCollector::CSource* source = in.viz->acquireSource(CString("modMeterOut"));
  EXPECT_EQ(source->listeners, 1);
  in.base->deinit();
  in.renderBlock(2.0);
  EXPECT_EQ(source->listeners, 0);
  // Requests no longer reach the object.
  EXPECT_EQ(in.send(1, msg("request-group-count").u32(1)), "No base object defined.");
}

TEST(InterfaceViz, ExportSlotNamesAnswerTheAskingClient) {
  Instance in;
  ASSERT_EQ(in.send(2, msg("request-export-slot-names").u32(2)), "");
  const auto got = in.take(2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(nameOf(got[0]), "export-slot-names");
  CMemoryReader reader(got[0].data(), int32_t(got[0].size()));
  CString name;
  ASSERT_EQ(reader.readString(name), nullptr);
  CMap<int32_t, CString> names;
  EXPECT_EQ(test::takeMessage(CAudioVizDataBody::readSlotNames(reader, names)), "");
  EXPECT_TRUE(in.take(1).empty());
}

}  // namespace
}  // namespace zun
