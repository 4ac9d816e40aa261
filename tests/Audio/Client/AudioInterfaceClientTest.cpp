// The editor side's audio client: start-up requests, channel counts, sample-rate stamps,
// channel group names and the visualisation messages handed to the processor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAudioVizData.h"
#include "CError.h"
#include "CWriteSeqBuffer.h"
#include "support/InterfaceTestSupport.h"

namespace zun {
namespace {

using test::Bytes;
using test::ClientFixture;

std::vector<uint8_t> framed(const CAudioVizData& record) {
  CWriteSeqBuffer out;
  CError* e = CAudioVizData::writeFramed(out, record);
  EXPECT_EQ(e, nullptr);
  CError::free(e);
  CByteBuffer b;
  out.copyTo(b);
  return test::bytesOf(b);
}

CAudioVizDataMeter* meter(uint32_t channel, double time, double level, double peak) {
  auto* m = poolNew<CAudioVizDataMeter>();
  m->channelIndex = channel;
  m->time = time;
  m->level = level;
  m->peak = peak;
  return m;
}

TEST(AudioInterfaceClient, StartUpAsksForTheUndoHistoryCountsAndRate) {
  const std::vector<std::string> asked = {"request-undo-history", "request-internal-channel-count",
                                          "request-group-count", "request-io-channel-counts",
                                          "request-sample-rate"};
  {
    ClientFixture f(0);
    EXPECT_EQ(f.requestNames(), asked);
    EXPECT_EQ(f.client->internalChannelCount(), 2u);
    EXPECT_EQ(f.client->groupCount(), 2u);
    EXPECT_EQ(f.client->inputChannelCount(), 2u);
    EXPECT_EQ(f.client->outputChannelCount(), 2u);
    EXPECT_EQ(f.client->sideChainChannelCount(), 0u);
    EXPECT_EQ(f.client->sampleRate(), 44100.0);
    EXPECT_EQ(test::str(f.client->getGroupName(0)), "1");
    EXPECT_EQ(test::str(f.client->getGroupName(4)), "5");
  }
  {
    ClientFixture f(1, "group-names");
    std::vector<std::string> withNames = asked;
    withNames.push_back("listen-param");
    ASSERT_EQ(f.requestNames(), withNames);
    EXPECT_EQ(f.audio->whole(5), Bytes().str("listen-param").str("group-names").u32(65537).get());
  }
}

TEST(AudioInterfaceClient, SampleRateUpdatesOvertakenByNewerOnesAreDropped) {
  struct Update {
    uint32_t stamp;
    double rate;
  };
  struct Case {
    const char* what;
    std::vector<Update> updates;
    double rate;
    size_t events;
  };
  const std::vector<Case> cases = {
      {"first update", {{1, 48000.0}}, 48000.0, 1},
      {"stamp 0 at first", {{0, 22050.0}}, 22050.0, 1},
      {"lower stamp", {{3, 48000.0}, {2, 96000.0}}, 48000.0, 1},
      {"equal stamp", {{3, 48000.0}, {3, 96000.0}}, 96000.0, 2},
      {"rising stamps", {{1, 48000.0}, {2, 88200.0}, {5, 96000.0}}, 96000.0, 3},
      {"stamps compare signed", {{5, 48000.0}, {0xFFFFFFFF, 96000.0}}, 48000.0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClientFixture f(0);
    for (const Update& u : k.updates)
      f.run(Bytes().str("update-sample-rate").u32(u.stamp).f64(u.rate));
    EXPECT_EQ(f.client->sampleRate(), k.rate);
    EXPECT_EQ(f.observer->events, std::vector<std::string>(k.events, "update-sample-rate"));
  }
}

TEST(AudioInterfaceClient, ChannelCountsFollowTheirUpdates) {
  ClientFixture f(0);
  f.run(Bytes().str("update-internal-channel-count").u32(6));
  f.run(Bytes().str("update-group-count").u32(3));
  f.run(Bytes().str("update-io-channel-counts").u32(4).u32(2).u32(2));
  EXPECT_EQ(f.client->internalChannelCount(), 6u);
  EXPECT_EQ(f.client->groupCount(), 3u);
  EXPECT_EQ(f.client->inputChannelCount(), 4u);
  EXPECT_EQ(f.client->outputChannelCount(), 2u);
  EXPECT_EQ(f.client->sideChainChannelCount(), 2u);
  EXPECT_EQ(f.observer->events,
            (std::vector<std::string>{"update-internal-channel-count", "update-group-count",
                                      "update-io-channel-counts"}));

  // Cut after the second count: none of the three changes and no event.
  EXPECT_NE(f.deliver(Bytes().str("update-io-channel-counts").u32(8).u32(8)), nullptr);
  EXPECT_EQ(f.client->inputChannelCount(), 4u);
  EXPECT_EQ(f.client->outputChannelCount(), 2u);
  EXPECT_NE(f.deliver(Bytes().str("update-sample-rate").u32(9).u32(0)), nullptr);
  EXPECT_EQ(f.client->sampleRate(), 44100.0);
  EXPECT_EQ(f.observer->events.size(), 3u);
}

TEST(AudioInterfaceClient, VisualisationMessagesWithoutAProcessorAreConsumed) {
  ClientFixture f(0);
  for (const char* name :
       {"viz-data", "export-slot-names", "start-viz", "stop-viz", "clear-client"})
    f.run(Bytes().str(name).u32(0x12345678));
}

TEST(AudioInterfaceClient, TheProcessorRebuildsRecordsWithTheirTimes) {
  ClientFixture f(0);
  test::RecordingVizProcessor processor;
  f.client->setVizProcessor(&processor);
  CAudioVizDataMeter* left = meter(0, 1.25, 0.5, 0.75);
  CAudioVizDataMeter* right = meter(1, 1.25, 0.25, 0.5);
  CAudioVizDataMeter* later = meter(0, 1.5, 0.125, 0.75);
  CAudioVizDataInfo info;
  info.text = CString("Legacy");
  info.value = 3;
  info.time = 1.375;
  // A kind this system does not know: skipped by its frame.
  Bytes unknown;
  unknown.u32(99).u32(4).u32(0xDEADBEEF);
  Bytes body;
  body.str("viz-data").f64(1.5);
  body.u32(3).str("meter").raw(framed(*left)).raw(framed(*right)).raw(framed(*later));
  body.u32(2).str("mode").raw(unknown.get()).raw(framed(info));
  body.u32(0);
  f.run(Bytes().str("start-viz"));
  f.run(body);
  f.run(Bytes().str("viz-data").f64(1.75).u32(0));
  f.run(Bytes().str("stop-viz"));
  f.run(Bytes().str("clear-client"));
  EXPECT_EQ(processor.calls,
            (std::vector<std::string>{"start", "viz-data", "viz-data", "stop", "clear"}));
  EXPECT_EQ(processor.bodyTimes, (std::vector<double>{1.5, 1.75}));
  ASSERT_EQ(processor.records.size(), 4u);
  const CAudioVizDataMeter* expected[] = {left, right, later};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(processor.records[i].name, "meter");
    auto* m = dynamic_cast<CAudioVizDataMeter*>(processor.records[i].record);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->channelIndex, expected[i]->channelIndex);
    EXPECT_EQ(m->time, expected[i]->time);
    EXPECT_EQ(m->level, expected[i]->level);
    EXPECT_EQ(m->peak, expected[i]->peak);
  }
  auto* rebuilt = dynamic_cast<CAudioVizDataInfo*>(processor.records[3].record);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(processor.records[3].name, "mode");
  EXPECT_EQ(test::str(rebuilt->text), "Legacy");
  EXPECT_EQ(rebuilt->value, 3u);
  EXPECT_EQ(rebuilt->time, 1.375);
  for (CAudioVizData* r : {static_cast<CAudioVizData*>(left), static_cast<CAudioVizData*>(right),
                           static_cast<CAudioVizData*>(later)})
    CAudioVizData::releaseRef(r);

  f.run(Bytes().str("export-slot-names").u32(1).u32(3).str("3: Kick (1)`opt1=2`opt2=0"));
  EXPECT_EQ(processor.slotNames,
            (std::vector<std::pair<int32_t, std::string>>{{3, "3: Kick (1)`opt1=2`opt2=0"}}));

  // A damaged body is the processor's error and ends the batch.
  std::vector<uint8_t> cut = body.get();
  cut.resize(cut.size() - 10);
  EXPECT_NE(f.deliver(Bytes().raw(cut)), nullptr);
  EXPECT_NE(f.deliver(Bytes().str("export-slot-names").u32(1).u32(48).str("x")), nullptr);
  f.client->setVizProcessor(nullptr);
}

}  // namespace
}  // namespace zun
