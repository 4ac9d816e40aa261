// The fixed tables of the AudioUnit and its buses: channel configurations, channel label
// names, names from a layout, and the layouts the buses keep.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AUEffectBase.h"
#include "CAudioWrapperAUElements.h"
#include "CAudioWrapperAUTables.h"
#include "support/AUTransportSupport.h"

namespace zun {
namespace {

std::vector<std::pair<int, int>> table(int32_t channels, bool symmetric) {
  CArray<AUChannelInfo> t;
  buildAUChannelTable(channels, symmetric, t);
  std::vector<std::pair<int, int>> out;
  for (const AUChannelInfo& info : t) out.push_back({info.inChannels, info.outChannels});
  return out;
}

TEST(AUTables, ChannelConfigurations) {
  std::vector<std::pair<int, int>> eight;
  for (int k = 1; k <= 8; ++k) eight.push_back({k, k});
  EXPECT_EQ(table(8, true), eight);
  std::vector<std::pair<int, int>> nonSymmetric = eight;
  nonSymmetric.insert(nonSymmetric.begin() + 1, {1, 2});
  EXPECT_EQ(table(8, false), nonSymmetric);
  EXPECT_EQ(table(8, false).size(), 9u);
  EXPECT_EQ(table(1, false), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(table(2, false), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 2}}));
}

TEST(AUTables, ChannelLabelNames) {
  struct Case {
    AudioChannelLabel label;
    const char* name;
  };
  for (const Case& c :
       {Case{1, "L"}, Case{4, "Lfe"}, Case{18, "Tbr"}, Case{33, "Rsl"}, Case{45, "Hapt"},
        Case{200, "B-W"}, Case{205, "Side"}, Case{301, "HD-L"}, Case{305, "ForL"}}) {
    ASSERT_NE(channelLabelName(c.label), nullptr) << c.label;
    EXPECT_STREQ(channelLabelName(c.label), c.name);
  }
  for (AudioChannelLabel unknown : {0u, 19u, 32u, 46u, 199u, 303u, 0xFFFFFFFFu})
    EXPECT_EQ(channelLabelName(unknown), nullptr) << unknown;
}

// A layout with the given tag and labels, in storage that outlives the call.
struct Layout {
  explicit Layout(AudioChannelLayoutTag tag, std::vector<AudioChannelLabel> labels = {})
      : bytes(AUChannelLayoutSize(UInt32(labels.size())) + 20) {
    get()->mChannelLayoutTag = tag;
    get()->mNumberChannelDescriptions = UInt32(labels.size());
    for (size_t i = 0; i < labels.size(); ++i)
      get()->mChannelDescriptions[i] = AudioChannelDescription{labels[i], 0, {0, 0, 0}};
  }
  AudioChannelLayout* get() { return reinterpret_cast<AudioChannelLayout*>(bytes.data()); }
  std::vector<unsigned char> bytes;
};

std::vector<std::string> names(Layout layout, int32_t limit = 16) {
  CStringList list;
  channelNamesOfLayout(*layout.get(), limit, list);
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i) out.push_back(test::str(list.at(i)));
  return out;
}

TEST(AUTables, NamesOfALayout) {
  using V = std::vector<std::string>;
  EXPECT_EQ(names(Layout(kAudioChannelLayoutTag_Quadraphonic)), (V{"L", "R", "IN3", "IN4"}));
  EXPECT_EQ(names(Layout(kAudioChannelLayoutTag_Mono)), (V{"L"}));
  EXPECT_EQ(names(Layout(0, {5, 99})), (V{"Ls", "IN2"}));
  EXPECT_EQ(names(Layout(0, {3, 4, 204})), (V{"C", "Lfe", "Mid"}));
  // A layout claiming more channels than the bus has names only the bus's channels.
  EXPECT_EQ(names(Layout((147u << 16) | 0xFFFF), 3), (V{"L", "R", "IN3"}));
  EXPECT_EQ(names(Layout(0, {1, 2, 3}), 2), (V{"L", "R"}));
}

TEST(AUBusLayouts, TagsFollowTheCapacity) {
  test::TransportUnit unit(nullptr);
  struct Case {
    int32_t capacity;
    std::vector<AudioChannelLayoutTag> tags;
  };
  for (const Case& c : {Case{2,
                             {kAudioChannelLayoutTag_Mono, kAudioChannelLayoutTag_Stereo,
                              kAudioChannelLayoutTag_Binaural}},
                        Case{1, {kAudioChannelLayoutTag_Mono}},
                        Case{8, {kAudioChannelLayoutTag_UseChannelDescriptions}}}) {
    CAudioWrapperAUInputElement input(unit, c.capacity);
    CAudioWrapperAUOutputElement output(unit, c.capacity);
    EXPECT_EQ(input.GetChannelLayoutTags(nullptr), UInt32(c.tags.size()));
    std::vector<AudioChannelLayoutTag> got(c.tags.size());
    output.GetChannelLayoutTags(got.data());
    EXPECT_EQ(got, c.tags) << c.capacity;
  }
}

TEST(AUBusLayouts, WiderLayoutsAreRefusedAndTheStoredOneKept) {
  test::TransportUnit unit(nullptr);
  CAudioWrapperAUInputElement side(unit, 2);
  bool writable = false;
  EXPECT_EQ(side.GetAudioChannelLayout(nullptr, writable), 0u);
  Layout stereo(0, {1, 2});
  ASSERT_EQ(side.SetAudioChannelLayout(*stereo.get()), noErr);
  EXPECT_EQ(side.GetAudioChannelLayout(nullptr, writable), 12u + 2 * 20);
  EXPECT_TRUE(writable);
  Layout five1(kAudioChannelLayoutTag_MPEG_5_1_A);
  EXPECT_EQ(side.SetAudioChannelLayout(*five1.get()), kAudioUnitErr_FormatNotSupported);
  Layout copy(kAudioChannelLayoutTag_Mono, {9, 9});
  ASSERT_EQ(side.GetAudioChannelLayout(copy.get(), writable), 52u);
  EXPECT_EQ(copy.get()->mChannelLayoutTag, 0u);
  EXPECT_EQ(copy.get()->mChannelDescriptions[1].mChannelLabel, 2u);
  // A tagged layout that fits keeps at most as many descriptions as the bus has channels.
  Layout taggedWithExtras(kAudioChannelLayoutTag_Stereo, {1, 2, 3, 4, 5});
  ASSERT_EQ(side.SetAudioChannelLayout(*taggedWithExtras.get()), noErr);
  EXPECT_EQ(side.GetAudioChannelLayout(nullptr, writable), 12u + 2 * 20);
  EXPECT_EQ(side.RemoveAudioChannelLayout(), noErr);
  EXPECT_EQ(side.GetAudioChannelLayout(nullptr, writable), 0u);

  CAudioWrapperAUOutputElement out(unit, 8);
  Layout eight((147u << 16) | 8);
  EXPECT_EQ(out.SetAudioChannelLayout(*eight.get()), noErr);
  Layout nine((147u << 16) | 9);
  EXPECT_EQ(out.SetAudioChannelLayout(*nine.get()), kAudioUnitErr_FormatNotSupported);
  EXPECT_EQ(out.GetAudioChannelLayout(copy.get(), writable), 12u);
  EXPECT_EQ(copy.get()->mChannelLayoutTag, (147u << 16) | 8);
}

}  // namespace
}  // namespace zun
