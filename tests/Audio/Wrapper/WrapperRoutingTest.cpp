// Routing from the host's channel labels: the default routing the labels give, written
// only over routing of the same shape, again after presets, and the undoable import of
// the labels into the channel names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAudioInterfaceBase.h"
#include "CStringList.h"
#include "support/WrapperTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

const char* const kNames = "plugin.modMain.io-params.in-channel-names";
const char* const kGroups = "plugin.modMain.io-params.group-names";
const char* const kIn = "plugin.modMain.io-params.in-routing";
const char* const kGrouping = "plugin.modMain.io-params.grouping";
const char* const kOut = "plugin.modMain.io-params.out-routing";
const char* const kPairs = "plugin.modMain.io-params.ms-pairs";

CStringList labels(std::initializer_list<const char*> texts) {
  CStringList out;
  for (const char* t : texts) out.add(CString(t));
  return out;
}

class WrapperRouting : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ensureApplication());
    ASSERT_EQ(w.start(), "");
  }

  std::vector<int> ints(const char* name) {
    std::vector<int> out;
    for (int32_t i = 0; i < 8; ++i) out.push_back(int(w.value(name, 0, i)));
    return out;
  }
  std::vector<std::string> texts(const char* name, int32_t n) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) out.push_back(w.text(name, 0, i));
    return out;
  }
  int32_t elementCount(const char* name) { return w.param(name)->values().elementCount(0); }

  TestWrapper w;
};

TEST_F(WrapperRouting, StereoHostGetsTheDefaultRoutingTwice) {
  for (int run = 0; run < 2; ++run) {
    w.setHostChannelLabels(labels({"L", "R"}), nullptr);
    EXPECT_EQ(texts(kNames, 2), (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(elementCount(kNames), 2);
    EXPECT_EQ(texts(kGroups, 8), (std::vector<std::string>{"STEREO", "G-2", "G-3", "G-4", "G-5",
                                                           "G-6", "G-7", "G-8"}));
    EXPECT_EQ(ints(kIn), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ints(kOut), (std::vector<int>{1, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ints(kGrouping), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
  }
}

TEST_F(WrapperRouting, LayoutsOfOtherWidths) {
  struct Case {
    std::initializer_list<const char*> labels;
    const char* group;
    std::vector<int> routing, grouping;
  };
  const Case cases[] = {
      {{"M"}, "MONO", {1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 2, 2, 3, 3}},
      {{"L", "R", "C"}, "MULTI", {1, 2, 3, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 2, 2, 3, 3}},
      {{"L", "R"}, "STEREO", {1, 2, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 2, 2, 3, 3}},
  };
  // Each layout's routing has the shape the next one may replace.
  for (const Case& c : cases) {
    w.setHostChannelLabels(labels(c.labels), nullptr);
    EXPECT_EQ(w.text(kGroups), c.group);
    EXPECT_EQ(ints(kIn), c.routing);
    EXPECT_EQ(ints(kOut), c.routing);
    EXPECT_EQ(ints(kGrouping), c.grouping);
  }
}

TEST_F(WrapperRouting, UserRoutingIsNeverOverwritten) {
  struct Case {
    const char* what;
    void (*change)(TestWrapper&);
  };
  const Case cases[] = {
      {"group renamed",
       [](TestWrapper& t) {
         t.param(kGroups)->setString(0, 0, CString("Drums"), nullptr, nullptr, nullptr);
       }},
      {"input routing 1,2,3 with the default grouping",
       [](TestWrapper& t) {
         CAudioParam* p = t.param(kIn);
         const double v = 3.0;
         CAudioParamChange r;
         r.setFormat(p->values().format());
         r.first = 2;
         r.count = 1;
         r.values = &v;
         p->setValues(r, nullptr, nullptr);
       }},
      {"mid/side pair", [](TestWrapper& t) { t.setValue(kPairs, 1.0); }},
  };
  for (const Case& c : cases) {
    TestWrapper t;
    ASSERT_EQ(t.start(), "");
    c.change(t);
    const std::vector<std::string> before = {t.text(kNames, 0, 0), t.text(kNames, 0, 1)};
    t.setHostChannelLabels(labels({"X", "Y", "Z"}), nullptr);
    EXPECT_EQ(t.text(kNames, 0, 0), before[0]) << c.what;
    EXPECT_EQ(t.text(kNames, 0, 1), before[1]) << c.what;
    EXPECT_NE(t.text(kGroups), "MULTI") << c.what;
  }
}

TEST_F(WrapperRouting, RegistryCallsWriteOnlyAfterAForcedPass) {
  // The labels are there, but no forced pass ran: a registry's call writes nothing.
  w.setLabelsOnly(labels({"L", "R"}));
  w.provideRoutingInfo(nullptr, nullptr);
  EXPECT_EQ(w.text(kGroups), "1");
  w.setHostChannelLabels(labels({"L", "R"}), nullptr);
  EXPECT_EQ(w.text(kGroups), "STEREO");
  // Preset values that put the default shape back get the host's labels again.
  w.param(kGroups)->setString(0, 0, CString("1"), nullptr, nullptr, nullptr);
  w.param(kNames)->setString(0, 0, CString("IN1"), nullptr, nullptr, nullptr);
  w.provideRoutingInfo(nullptr, nullptr);
  EXPECT_EQ(w.text(kGroups), "STEREO");
  EXPECT_EQ(w.text(kNames), "L");
}

TEST_F(WrapperRouting, LabelImportIsOneUndoEntryAndOnlyWhenLabelsDiffer) {
  CAudioInterfaceBase* base = w.getInterfaceBase();
  w.setHostChannelLabels(labels({"L", "R"}), nullptr);
  const int32_t entries = base->entryCount();
  w.importChannelLabels();
  EXPECT_EQ(base->entryCount(), entries);  // names already equal the labels
  w.param(kNames)->setString(0, 1, CString("Right"), nullptr, nullptr, nullptr);
  w.importChannelLabels();
  EXPECT_EQ(base->entryCount(), entries + 1);
  EXPECT_EQ(texts(kNames, 2), (std::vector<std::string>{"L", "R"}));
  CStringList history;
  uint32_t position = 0;
  base->getHistory(history, position);
  ASSERT_GT(history.count(), 0);
  EXPECT_EQ(utf8(history.at(history.count() - 1)), "Channel label import");
}

}  // namespace
