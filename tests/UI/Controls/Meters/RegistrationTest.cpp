// The type table rows of the ruler family: each registers its base's entries and then
// exactly its own attribute setters and events.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CClassInfo.h"
#include "CView.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

TEST(MeterControlsRegistration, RowsAddTheirOwnEntriesToTheViewBase) {
  test::BridgeFixture f;  // the system's types are registered
  CClassInfo view;
  CView::registerHandlers(&view);
  struct Row {
    const char* typeId;
    std::set<std::string> setters, events;
  } rows[] = {
      {"ui:ruler-area", {}, {}},
      {"ui:ruler",
       {"font-name", "label-format", "label-shift", "label-size", "min-max", "ruler-stepping"},
       {"hover-update-timer", "readout-editbox-shown", "readout-editbox-hidden", "titles-update",
        "update-hint", "update-ruler"}},
      {"ui:graph-log-lines", {}, {"lines-update"}},
  };
  for (const Row& row : rows) {
    const CTypeRegistry::CCreator* c = CTypeRegistry::find(CString(row.typeId));
    ASSERT_NE(c, nullptr) << row.typeId;
    ASSERT_NE(c->info, nullptr);
    std::set<std::string> setters, events;
    for (auto& entry : c->info->attrSetters)
      if (!view.attrSetters.find(entry.key)) setters.insert(str(entry.key));
    for (auto& entry : c->info->eventHandlers)
      if (!view.eventHandlers.find(entry.key)) events.insert(str(entry.key));
    EXPECT_EQ(setters, row.setters) << row.typeId;
    EXPECT_EQ(events, row.events) << row.typeId;
    for (auto& entry : view.attrSetters) EXPECT_TRUE(c->info->attrSetters.find(entry.key)) << row.typeId;
    for (auto& entry : view.eventHandlers) EXPECT_TRUE(c->info->eventHandlers.find(entry.key)) << row.typeId;
    CObject* o = c->create();
    ASSERT_NE(o, nullptr);
    o->destroy();
  }
}

}  // namespace
}  // namespace zun
