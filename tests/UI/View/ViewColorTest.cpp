// Colour tables and colour slots: names built from the main colour, slots and states,
// what marks a table for rebuild, bad indexes and "RAW" names, slot children, shared
// tables, and the prepare pass resolving every state a paint can select.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CLinearBitmapDC.h"
#include "CSectorMap.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "support/ViewPaintSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

class ViewColors : public testing::Test {
protected:
  CPaintTree tree{{"Panel", "PanelText", "Knob", "KnobRing", "Accent", "Knob_hover", "KnobRing_hover",
                   "Accent_hover", "Disabled", "DisabledText", "Dim"},
                  {{"width", "200"}, {"height", "100"}}};
  CColorRamp* named(const char* name) { return tree.palette->getColor(CString(name), 0.0); }
  CView* view(const char* name, CAttrList attrs, std::string* error = nullptr) {
    return tree.add(tree.main, "ui:view", name, attrs, error);
  }
  std::vector<std::string> slots(CView* v) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < v->colorTable->slotNames.count(); ++i)
      out.push_back(str(v->colorTable->slotNames.at(i)));
    return out;
  }
};

TEST_F(ViewColors, NamesFromMainColourSlotsAndStates) {
  CaptureConsole console;
  // A view without "color" asks for Panel, for colour 0 and for slot 0.
  CView* plain = view("plain", {{"placement", "top"}, {"height", "10"}});
  EXPECT_EQ(plain->colorTable->getColor(0), named("Panel"));
  EXPECT_EQ(plain->colorTable->getRamp(0), named("Panel"));
  EXPECT_EQ(plain->colorTable->rootColors, tree.main->colorTable);
  EXPECT_EQ(tree.main->colorTable->rootColors, tree.main->colorTable);

  CView* knob = view("knob", {{"color", "Knob"}, {"color-slots", "Ring|/Accent"}});
  knob->colorTable->selectState(CString("hover"));
  knob->colorTable->update();
  // State by state, slot by slot.
  const std::vector<CColorRamp*> expected = {named("KnobRing"), named("Accent"),
                                             named("KnobRing_hover"), named("Accent_hover")};
  ASSERT_EQ(knob->colorTable->slotRamps.count(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(knob->colorTable->slotRamps[i], expected[size_t(i)]) << i;
  EXPECT_EQ(knob->colorTable->getRamp(1), named("Accent_hover"));
  EXPECT_EQ(knob->colorTable->rampAt(0, 0), named("KnobRing"));
  EXPECT_EQ(knob->colorTable->disabledColor, named("Disabled"));
  EXPECT_EQ(knob->colorTable->disabledTextColor, named("DisabledText"));
  EXPECT_EQ(console.lines, std::vector<std::string>{}) << console.lines.size();

  // The initial look's colour state is the table's current state.
  CView* pressed = view("pressed", {{"color-state", "pressed"}});
  EXPECT_EQ(str(pressed->colorTable->stateNames.at(pressed->colorTable->currentState)), "pressed");

  // "disabled-color" names both disabled colours.
  CView* dim = view("dim", {{"disabled-color", "Dim"}});
  dim->colorTable->update();
  EXPECT_EQ(dim->colorTable->disabledColor, named("Dim"));
  EXPECT_EQ(dim->colorTable->disabledTextColor, named("Dim"));
}

TEST_F(ViewColors, WhatMarksTheTableForRebuild) {
  CView* v = view("v", {{"color", "Knob"}});
  CViewColorTable* t = v->colorTable;
  t->update();
  ASSERT_FALSE(t->dirty);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool dirty;
  } cases[] = {
      {"same colour", [&] { CViewTree::set(v, "color", "Knob"); }, false},
      {"other colour", [&] { CViewTree::set(v, "color", "Panel"); }, true},
      {"known state", [&] { t->selectState(CString()); }, false},
      {"new state", [&] { t->selectState(CString("hover")); }, true},
      {"same slot name", [&] { t->setSlotName(0, CString()); }, false},
      {"longer slot list", [&] { t->setSlotName(2, CString()); }, true},
      {"palette update", [&] { CError::free(v->runEvent(CString("dynamic-palette-updated"))); }, true},
      {"same phase", [&] { t->setGradientPhase(t->gradientPhase); }, false},
      {"new phase", [&] { t->setGradientPhase(0.25); }, true},
  };
  for (const Case& k : cases) {
    t->update();
    ASSERT_FALSE(t->dirty) << k.what;
    k.change();
    EXPECT_EQ(t->dirty, k.dirty) << k.what;
  }
  // The root view hears the palette's own event.
  t->update();
  tree.main->colorTable->update();
  ASSERT_EQ(takeMessage(tree.paletteObject->sendEvent(CString("dynamic-palette-updated"), false)), "");
  EXPECT_TRUE(tree.main->colorTable->dirty);
  // A clean table follows the root table to another palette (in the plain state, whose
  // colour that palette holds).
  t->selectState(CString());
  t->update();
  CTestPalette* other = addTestPalette(tree.root, {"Panel"});
  tree.main->colorTable->setPalette(other);
  t->update();
  EXPECT_EQ(t->palette, other);
  EXPECT_EQ(t->getColor(0), other->getColor(CString("Panel"), 0.0));
}

TEST_F(ViewColors, BadIndexesAndRawNames) {
  CaptureConsole console;
  CView* v = view("v", {{"color-slots", "Text"}});
  CViewColorTable* t = v->colorTable;
  CColorRamp* fallback = tree.palette->defaultColor();
  struct Case {
    bool slot;
    int32_t index;
  } cases[] = {{false, 1}, {false, -1}, {true, 1}, {true, -3}};
  for (const Case& k : cases) {
    console.lines.clear();
    EXPECT_EQ(k.slot ? t->getRamp(k.index) : t->getColor(k.index), fallback) << k.index;
    ASSERT_EQ(console.lines.size(), 1u);
    char line[96];
    if (k.slot)
      std::snprintf(line, sizeof line, "WRONG SLOT INDEX %i (state 0) // %p", k.index,
                    static_cast<void*>(t));
    else
      std::snprintf(line, sizeof line, "WRONG COLOR INDEX %i", k.index);
    EXPECT_EQ(console.lines[0], line);
  }
  // A state the table never had is out of range too.
  console.lines.clear();
  EXPECT_EQ(t->rampAt(5, 0), fallback);
  EXPECT_EQ(console.lines.size(), 1u);

  // "RAW" without its raw colour draws the default, never null; with it, that colour.
  t->setColorName(1, CString("RAW"));
  EXPECT_EQ(t->getColor(1), fallback);
  CColorRamp raw;
  t->setRawColor(1, &raw);
  EXPECT_EQ(t->getColor(1), &raw);
  EXPECT_EQ(t->getColor(0), named("Panel"));
}

TEST_F(ViewColors, SlotChildren) {
  CView* v = view("v", {});
  struct Case {
    const char* index;
    const char* color;
    const char* absolute;
    std::string error;
    std::vector<std::string> slots;
  } cases[] = {
      {"3", "Ring", "false", "", {"", "", "", "Ring"}},
      {"1", "Accent", "true", "", {"", "/Accent", "", "Ring"}},
      {"0", "", "false", "", {"", "/Accent", "", "Ring"}},
      {"-1", "X", "false", "Invalid slot index -1.", {"", "/Accent", "", "Ring"}},
      {"100000", "X", "false", "Invalid slot index 100000.", {"", "/Accent", "", "Ring"}},
  };
  for (const Case& k : cases) {
    CObject* slot = nullptr;
    CError::free(v->addChild(&slot, CString("ui:view-color-slot"), CString("s"), false));
    for (auto [key, value] : {std::pair{"slot-index", k.index}, {"color", k.color},
                              {"is-color-abs-path", k.absolute}})
      CError::free(slot->setAttr(CString(key), CString(value), false));
    EXPECT_EQ(takeMessage(slot->init()), k.error) << k.index;
    EXPECT_EQ(slots(v), k.slots) << k.index;
  }
  CObject* stray = nullptr;
  CError::free(tree.ui->addChild(&stray, CString("ui:view-color-slot"), CString("stray"), false));
  EXPECT_EQ(takeMessage(stray->init()), "Parent object is not a view.");
}

TEST_F(ViewColors, SharedTables) {
  CView* owner = view("owner", {{"color", "Knob"}, {"color-slots", "Ring"}});
  CView* user = view("user", {{"shared-color", "ui.main.owner"}, {"color", "Panel"}});
  EXPECT_TRUE(user->colorTableShared);
  EXPECT_EQ(user->colorTable, owner->colorTable);
  // Its own "color" does not touch the owner's table.
  EXPECT_EQ(str(owner->colorTable->mainColorName), "Knob");
  user->destroy();  // leaves the owner's table alone
  EXPECT_EQ(owner->colorTable->getRamp(0), named("KnobRing"));
}

// The prepare pass resolves the current look's and the morph target's colour states;
// painting then only reads the table, with the state the cell carries.
TEST_F(ViewColors, PreparePassResolvesEveryStateAPaintSelects) {
  CView* v = tree.add(tree.main, "test:fill-view", "v",
                      {{"placement", "top"}, {"height", "20"}, {"color", "Knob"},
                       {"color-slots", "Ring"}, {"has-view-states", "true"}});
  addViewState(v, {{"state-name", "hover"}, {"state-attrs", "color-state"},
                   {"color-state", "hover"}, {"morph-duration", "1"}});
  tree.layoutAt(1.0);
  tree.data->frameTime = 5.0;
  ASSERT_EQ(takeMessage(v->setState(CString("hover"), false)), "");
  tree.data->frameTime = 5.5;
  ASSERT_EQ(takeMessage(v->onTimer()), "");
  ASSERT_TRUE(v->getStateData()->isMorphing);
  CViewColorTable* t = v->colorTable;
  EXPECT_EQ(t->findState(CString("hover")), -1);
  ASSERT_TRUE(v->prepareForPaint());
  EXPECT_FALSE(t->dirty);
  const int32_t hover = t->findState(CString("hover"));
  ASSERT_GE(hover, 0);
  EXPECT_EQ(t->rampAt(hover, 0), named("KnobRing_hover"));
  EXPECT_EQ(t->currentState, t->findState(CString()));
  // The paint draws both looks and leaves the table as it was.
  CRenderSector& cell = *tree.main->sectorMap->sectors[0];
  cell.currentTarget = cell.canvas;
  cell.clipRect = CRect32{0, 0, 20, 20};
  const int32_t states = t->stateNames.count();
  v->paint(cell);
  EXPECT_EQ(cell.colorState, hover);
  EXPECT_EQ(t->stateNames.count(), states);
  EXPECT_FALSE(t->dirty);
}

}  // namespace
