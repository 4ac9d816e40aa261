// An editor and the real audio side of one instance, built from the product's shared
// description, talking over the loopback transport: channel counts and the sample rate.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LoopAudioSide.h"

namespace zun {
namespace {

TEST(InterfaceLoop, ChannelCountsAndTheSampleRateComeFromTheInstance) {
  test::AudioSideLoop in;
  ASSERT_NE(in.client, nullptr);
  EXPECT_EQ(in.client->internalChannelCount(), 2u);  // before the answers arrive
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(in.client->internalChannelCount(), 8u);
  EXPECT_EQ(in.client->groupCount(), 4u);
  EXPECT_EQ(in.client->inputChannelCount(), 6u);
  EXPECT_EQ(in.client->outputChannelCount(), 4u);
  EXPECT_EQ(in.client->sideChainChannelCount(), 2u);
  EXPECT_EQ(in.client->sampleRate(), 96000.0);

  // The host changes the rate; every editor hears of it, a repeated request too.
  in.provider.sampleRate = 48000.0;
  in.side()->sendUpdateSampleRate(kParamAllClients);
  in.client->requestSampleRate();
  in.observer->events.clear();
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(in.client->sampleRate(), 48000.0);
  EXPECT_EQ(in.observer->events,
            (std::vector<std::string>{"update-sample-rate", "update-sample-rate"}));

  EXPECT_EQ(in.client->runEvent(CString("import-channel-labels")), nullptr);
  EXPECT_EQ(in.provider.imports, 1);
}

}  // namespace
}  // namespace zun
