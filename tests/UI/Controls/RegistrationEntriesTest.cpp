// The type rows of six neighbouring controls (and of the knob labels, the slider and the knob): what
// each row's create function makes, and the attribute and event entries its registration
// adds to the base class's record (an entry counts as added when the base has no entry of
// that name or another one). The mouse-move notifier adds nothing; the multi-change
// display's "offset-y" is its own.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "CButtonOK.h"
#include "CColorPicker.h"
#include "CKnob.h"
#include "CKnobLabels.h"
#include "CMouseMoveNotifier.h"
#include "CMultiChangeDisplay.h"
#include "CReadOutAlt.h"
#include "CViewArea.h"
#include "CSelectorScale.h"
#include "CSimpleSlider.h"
#include "CUIParamUpdateHandler.h"
#include "support/ControlsTestSupport.h"
#include "AppTypeRows.h"
#include "ColorTypeRows.h"
#include "ControlTypeRows.h"
#include "InputTypeRows.h"
#include "ObjectTypeRows.h"
#include "ResourceObjectTypeRows.h"
#include "TestTypes.h"
#include "UIParamTypeRows.h"
#include "ViewTypeRows.h"

using namespace zun;
using namespace zun::test;

namespace {

const CClassInfo* record(const char* typeId) {
  const CTypeRegistry::CCreator* c = CTypeRegistry::find(CString(typeId));
  return c ? c->info : nullptr;
}

// The setters of info that base lacks or has with another function.
std::set<std::string> addedSetters(const CClassInfo& info, const CClassInfo& base) {
  std::set<std::string> out;
  for (const auto& e : info.attrSetters) {
    const auto* b = base.attrSetters.find(e.key);
    if (!b || b->value != e.value) out.insert(text(e.key));
  }
  return out;
}

// The events of info that base lacks or has with another handler, with "takes data".
std::map<std::string, bool> addedEvents(const CClassInfo& info, const CClassInfo& base) {
  std::map<std::string, bool> out;
  for (const auto& e : info.eventHandlers) {
    const auto* b = base.eventHandlers.find(e.key);
    if (!b || b->value.handler != e.value.handler || b->value.dataHandler != e.value.dataHandler)
      out[text(e.key)] = e.value.takesData != 0;
  }
  return out;
}

// Every entry of base is in info (kept or replaced).
bool coversBase(const CClassInfo& info, const CClassInfo& base) {
  for (const auto& e : base.attrSetters)
    if (!info.attrSetters.find(e.key)) return false;
  for (const auto& e : base.eventHandlers)
    if (!info.eventHandlers.find(e.key)) return false;
  return true;
}

TEST(RegistrationEntries, SixRowsAddTheirEntriesToTheirBases) {
  zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::resourceObjectTypeRows, &zun::inputTypeRows, &zun::viewTypeRows, &zun::uiParamTypeRows, &zun::colorTypeRows, &zun::controlTypeRows});
  struct Case {
    const char* typeId;
    const char* baseTypeId;
    std::set<std::string> setters;
    std::map<std::string, bool> events;
    bool (*isClass)(CObject*);
  } cases[] = {
      {"ui:selector-scale", "ui:view", {"scale", "scale2", "scale-usesr"}, {{"select-scale", true}},
       [](CObject* o) { return dynamic_cast<CSelectorScale*>(o) != nullptr; }},
      {"ui:button-ok", "ui:button-base", {}, {{"hide-ok-title", false}, {"show-ok-title", false}},
       [](CObject* o) { return dynamic_cast<CButtonOK*>(o) != nullptr; }},
      {"ui:readout-alt",
       "ui:view",
       {"element", "font-name", "text-alignment", "text-alignment-v", "text-color", "title"},
       {{"copy", false}, {"cursor-timer", false}, {"paste", false}, {"virtual-keyboard-press", true}},
       [](CObject* o) { return dynamic_cast<CReadOutAlt*>(o) != nullptr; }},
      {"ui:color-picker",
       "ui:view",
       {},
       {{"brightness-update", false},
        {"color-readout-changed", false},
        {"color-index-update", false},
        {"contrast-update", false},
        {"enabled-update", false},
        {"opacity-update", false},
        {"palette-updated-from-param", false},
        {"update-timer", false}},
       [](CObject* o) { return dynamic_cast<CColorPicker*>(o) != nullptr; }},
      {"ui:mouse-move-notifier", "ui:view", {}, {},
       [](CObject* o) { return dynamic_cast<CMouseMoveNotifier*>(o) != nullptr; }},
      {"ui:multichange-display", "ui:frame-base", {"element", "offset-y"}, {},
       [](CObject* o) { return dynamic_cast<CMultiChangeDisplay*>(o) != nullptr; }},
      // The knob labels and the slider.
      {"ui:knob-labels", "ui:picture", {}, {{"scale-values-change", false}},
       [](CObject* o) { return dynamic_cast<CKnobLabels*>(o) != nullptr; }},
      {"ui:simple-slider", "ui:view", {"ui-style-shadow-hidden"}, {},
       [](CObject* o) { return dynamic_cast<CSimpleSlider*>(o) != nullptr; }},
      // The knob: a view and a UI-parameter update handler.
      {"ui:knob",
       "ui:view",
       {"element"},
       {{"adjust-value", true},
        {"knob-label-values-change", false},
        {"readout-enter", false},
        {"readout-exit", false},
        {"window-render", false}},
       [](CObject* o) { return dynamic_cast<CKnob*>(o) && dynamic_cast<CUIParamUpdateHandler*>(o); }},
  };
  for (const Case& c : cases) {
    const CClassInfo* info = record(c.typeId);
    const CClassInfo* base = record(c.baseTypeId);
    ASSERT_NE(info, nullptr) << c.typeId;
    ASSERT_NE(base, nullptr) << c.baseTypeId;
    EXPECT_TRUE(coversBase(*info, *base)) << c.typeId;
    EXPECT_EQ(addedSetters(*info, *base), c.setters) << c.typeId;
    EXPECT_EQ(addedEvents(*info, *base), c.events) << c.typeId;
    CObject* made = CTypeRegistry::find(CString(c.typeId))->create();
    ASSERT_NE(made, nullptr) << c.typeId;
    EXPECT_TRUE(c.isClass(made)) << c.typeId;
    made->destroy();
  }
}

// The notifier's record is the view's, entry for entry.
TEST(RegistrationEntries, TheMouseMoveNotifierHoldsExactlyTheViewsEntries) {
  zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::resourceObjectTypeRows, &zun::inputTypeRows, &zun::viewTypeRows, &zun::uiParamTypeRows, &zun::colorTypeRows, &zun::controlTypeRows});
  const CClassInfo* info = record("ui:mouse-move-notifier");
  const CClassInfo* view = record("ui:view");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(info->attrSetters.count(), view->attrSetters.count());
  EXPECT_EQ(info->eventHandlers.count(), view->eventHandlers.count());
  EXPECT_TRUE(coversBase(*info, *view));
  EXPECT_TRUE(addedSetters(*info, *view).empty());
  EXPECT_TRUE(addedEvents(*info, *view).empty());
}

// "offset-y" on the display keeps the value for the display's placement over its owner
// through an entry of its own; the display's area is not scrolled by it.
TEST(RegistrationEntries, OffsetYOnAMultiChangeDisplayRunsItsOwnSetter) {
  CControlTree tree;
  auto* display = dynamic_cast<CMultiChangeDisplay*>(
      tree.make(tree.main, "ui:multichange-display", "d",
                {{"placement", "overlay"}, {"width", "40"}, {"height", "20"}, {"is-scrollable", "true"}}));
  ASSERT_NE(display, nullptr);
  const CClassInfo* frame = record("ui:frame-base");
  const CClassInfo* info = record("ui:multichange-display");
  ASSERT_NE(frame->attrSetters.find(CString("offset-y")), nullptr);
  EXPECT_NE(info->attrSetters.find(CString("offset-y"))->value, frame->attrSetters.find(CString("offset-y"))->value);
  ASSERT_EQ(takeMessage(display->setAttr(CString("offset-y"), CString("-62"), true)), "");
  EXPECT_DOUBLE_EQ(display->offsetY, -62.0);
  EXPECT_DOUBLE_EQ(display->getArea()->var(CViewArea::kOffsetY), 0.0);
}

}  // namespace
