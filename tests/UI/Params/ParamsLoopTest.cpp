// The parameter layer over one instance's real audio side (the loopback transport and
// the product's shared description): a knob gesture on the transient gain of group 0
// (the host's "1SgWind") is one undo entry and comes back as "param-change"; two UI
// parameters moved through one undo group are one entry with the built title; a value
// the audio side sets (an undo step) reaches a registered owner's onUIParamUpdate.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAudioParamDef.h"
#include "CUIParamUndoGroup.h"
#include "support/LoopInstance.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace params_loop_test {

constexpr const char* kWind = "plugin.modMain.modSurgewinder.surgewind";
constexpr const char* kGain = "plugin.modMain.modOutGain.gain";

struct Editor {
  test::LoopInstance in;
  CObject* ui = nullptr;
  test::RecordingOwner* owner = nullptr;

  Editor() {
    test::ensureParamsTestTypes();
    // The instance bound its parameters already: give the transient gain its definition
    // as the start-up binding does ("plugin" names map to "audio" definitions).
    auto* def = dynamic_cast<CAudioParamDef*>(
        CObject::sharedObject()->findObject(CString("audio.modMain.modSurgewinder.surgewind")));
    EXPECT_NE(def, nullptr);
    if (def) in.collector->acquireParam(CString(kWind))->setDef(&def->info(), nullptr, nullptr);
    EXPECT_EQ(in.poll(), "");
    ui = in.client->getParent();
    bridge("wind-bridge", kWind);
    bridge("gain-bridge", kGain);
    EXPECT_EQ(in.poll(), "");
    owner = dynamic_cast<test::RecordingOwner*>(test::make(ui, "ptest:owner", "owner"));
  }
  CParamBridge* bridge(const char* name, const char* param) {
    return dynamic_cast<CParamBridge*>(test::make(
        ui, "ui:param-bridge", name, {{"interface-client", "^.client"}, {"param", param}}));
  }
  CUIParam* param(CObject* parent, const char* name, const char* bridgePath) {
    return dynamic_cast<CUIParam*>(
        test::make(parent, "ui:ui-param", name, {{"bridge", bridgePath}}));
  }
  std::string lastLabel() const {
    const CStringList& labels = in.client->undoLabels();
    return labels.count() ? test::str(labels.at(labels.count() - 1)) : std::string();
  }
};

TEST(ParamsLoop, AKnobGestureIsOneUndoEntryAndComesBack) {
  Editor e;
  CUIParam* p = e.param(e.owner, "p", "ui.wind-bridge");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->updateActiveState());
  // Undo entries carry the name users see: the visual name of the definition.
  const std::string name = "Transient gain";
  const int32_t before = e.in.client->undoLabels().count();

  e.owner->calls.clear();
  p->beginChange(false, -1, nullptr, false);
  for (int i = 0; i < 50; ++i)
    p->setNormalizedValue(0, -1, CUIParam::CValueSet{{double(i) / 49.0}});
  EXPECT_EQ(e.in.provider.gestures, 1);  // held open while the record is
  p->endChange(false);
  EXPECT_EQ(e.in.provider.gestures, 0);
  EXPECT_EQ(e.in.poll(), "");
  EXPECT_EQ(e.in.client->undoLabels().count(), before + 1);
  EXPECT_EQ(e.lastLabel(), name + " change (1)");

  // Each write is applied at once and heard back from the audio side (the poll after
  // each write fetches the echo): two "param-change" per write.
  EXPECT_EQ(e.owner->calls, std::vector<std::string>(100, "change p 0 1"));
  double plain[1];
  p->bridge()->getValues(0, 0, plain);
  EXPECT_DOUBLE_EQ(plain[0], p->bridge()->normalizedToValue(0, 1.0));
  EXPECT_DOUBLE_EQ(e.in.value(kWind, 0), plain[0]);
}

TEST(ParamsLoop, TwoParametersInOneUndoGroupAreOneEntry) {
  Editor e;
  CUIParam* wind = e.param(e.owner, "wind", "ui.wind-bridge");
  CUIParam* gain = e.param(e.owner, "gain", "ui.gain-bridge");
  const std::string windName = "Transient gain";
  const int32_t before = e.in.client->undoLabels().count();
  CUIParamUndoGroup group;
  group.init(e.in.client);
  group.addParam(wind);
  group.addParam(gain);
  for (int i = 0; i < 10; ++i)
    for (CUIParam* p : {wind, gain}) {
      if (i == 0) p->beginChange(false, -1, nullptr, true);
      p->setNormalizedValue(0, -1, CUIParam::CValueSet{{0.05 * i}});
    }
  wind->endChange(true);
  gain->endChange(true);
  group.collect(CString());
  EXPECT_EQ(e.in.poll(), "");
  EXPECT_EQ(e.in.client->undoLabels().count(), before + 1);
  EXPECT_EQ(e.lastLabel(), windName + " change (1)");
  EXPECT_EQ(e.in.provider.gestures, 0);
}

TEST(ParamsLoop, AValueTheAudioSideSetsReachesTheOwner) {
  Editor e;
  // A registered owner: updates carry the registration index.
  e.owner->registerUIParam(CString(".knob"), true);
  CUIParam* knob = e.param(e.owner, "knob", "ui.wind-bridge");
  knob->beginChange(false, -1, nullptr, false);
  knob->setNormalizedValue(0, -1, CUIParam::CValueSet{{0.9}});
  knob->endChange(false);
  EXPECT_EQ(e.in.poll(), "");
  const double moved = e.in.value(kWind, 0);

  // Undo on the audio side: the old value comes back to the owner.
  e.owner->calls.clear();
  e.in.client->setUndoHistoryPos(e.in.client->undoPosition() - 1);
  EXPECT_EQ(e.in.poll(), "");
  EXPECT_NE(e.in.value(kWind, 0), moved);
  ASSERT_FALSE(e.owner->calls.empty());
  EXPECT_EQ(e.owner->calls.back().rfind("update 0 0", 0), 0u) << e.owner->calls.back();
  EXPECT_DOUBLE_EQ(knob->getValue(0, -1).v[0], e.in.value(kWind, 0));
}

}  // namespace params_loop_test
}  // namespace zun
