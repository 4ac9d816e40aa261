// The type table rows of the ruler and graph family: each registers its base's entries
// (the view's, or the level-meter base's) and then exactly its own setters and events.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CClassInfo.h"
#include "CLevelMeterBase.h"
#include "CView.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

TEST(MeterControlsRegistration, RowsAddTheirOwnEntriesToTheirBase) {
  test::BridgeFixture f;  // the system's types are registered
  CClassInfo view, meterBase;
  CView::registerHandlers(&view);
  CLevelMeterBase::registerHandlers(&meterBase);
  struct Row {
    const char* typeId;
    std::set<std::string> setters, events;
    const CClassInfo* base = nullptr;  // the view's when null
  } rows[] = {
      {"ui:level-meter-graph", {"fill-mode", "graph-period", "graph-period-shift"},
       {"min-max-update", "update-timer"}, &meterBase},
      {"ui:ruler-area", {}, {}},
      {"ui:ruler",
       {"font-name", "label-format", "label-shift", "label-size", "min-max", "ruler-stepping"},
       {"hover-update-timer", "readout-editbox-shown", "readout-editbox-hidden", "titles-update",
        "update-hint", "update-ruler"}},
      {"ui:graph-log-lines", {}, {"lines-update"}},
  };
  for (const Row& row : rows) {
    const CClassInfo& base = row.base ? *row.base : view;
    const CTypeRegistry::CCreator* c = CTypeRegistry::find(CString(row.typeId));
    ASSERT_NE(c, nullptr) << row.typeId;
    ASSERT_NE(c->info, nullptr);
    std::set<std::string> setters, events;
    for (auto& entry : c->info->attrSetters)
      if (!base.attrSetters.find(entry.key)) setters.insert(str(entry.key));
    for (auto& entry : c->info->eventHandlers)
      if (!base.eventHandlers.find(entry.key)) events.insert(str(entry.key));
    EXPECT_EQ(setters, row.setters) << row.typeId;
    EXPECT_EQ(events, row.events) << row.typeId;
    for (auto& entry : base.attrSetters) EXPECT_TRUE(c->info->attrSetters.find(entry.key)) << row.typeId;
    for (auto& entry : base.eventHandlers) EXPECT_TRUE(c->info->eventHandlers.find(entry.key)) << row.typeId;
    CObject* o = c->create();
    ASSERT_NE(o, nullptr);
    o->destroy();
  }
}

}  // namespace
}  // namespace zun
