// The type rows of the history, preset selectors and group controller: each type id makes
// its class, and its class record holds the base's entries and its own attributes and
// events with the right data flag, each calling the class's own operation. Rows of the
// same family made elsewhere are added to kRows as their classes exist.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CButton.h"
#include "CClassInfo.h"
#include "CDynList.h"
#include "CHistory.h"
#include "CInstancePresetSelector.h"
#include "CParamGroupController.h"
#include "CParamInterfaceListener.h"
#include "CQuickPresetSelector.h"
#include "support/PresetControlsRig.h"

namespace zun {
namespace {

using test::PresetControlsRig;

// One registered entry: an attribute, or an event with or without data.
struct Entry {
  enum Kind { kAttr, kEvent, kDataEvent } kind;
  const char* name;
};

struct Row {
  const char* typeId;
  // The type whose record every entry of this one starts from ("" for the object's).
  const char* baseTypeId;
  // Whether a made object is of the class and its bases.
  std::function<bool(CObject*)> isClass;
  std::vector<Entry> own;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> kRows = {
      {"ui:history", "ui:view",
       [](CObject* o) { return dynamic_cast<CHistory*>(o) && dynamic_cast<CView*>(o); },
       {{Entry::kEvent, "history-change"}, {Entry::kEvent, "redo-clicked"}, {Entry::kEvent, "undo-clicked"}}},
      {"ui:param-group-controller", "",
       [](CObject* o) { return dynamic_cast<CParamGroupController*>(o) && !dynamic_cast<CView*>(o); },
       {{Entry::kDataEvent, "release-child-bridged"},
        {Entry::kDataEvent, "copy-group-from"},
        {Entry::kDataEvent, "group-change"},
        {Entry::kEvent, "reset-group"}}},
      {"ui:quick-preset-selector", "ui:button-base",
       [](CObject* o) {
         return dynamic_cast<CQuickPresetSelector*>(o) && dynamic_cast<CButton*>(o) && dynamic_cast<CDynList*>(o) &&
                dynamic_cast<CParamInterfaceRegistryListener*>(o);
       },
       {{Entry::kAttr, "forced-title"},
        {Entry::kAttr, "forced-title-filter"},
        {Entry::kEvent, "load-preset"},
        {Entry::kDataEvent, "perform-load-preset"},
        {Entry::kDataEvent, "perform-save-preset"},
        {Entry::kEvent, "save-preset"},
        {Entry::kEvent, "shared-banks-update"}}},
      {"ui:instance-preset-selector", "ui:view",
       [](CObject* o) {
         return dynamic_cast<CInstancePresetSelector*>(o) && dynamic_cast<CView*>(o) &&
                dynamic_cast<CParamInterfaceRegistryListener*>(o);
       },
       {{Entry::kEvent, "next-preset"}, {Entry::kEvent, "prev-preset"}, {Entry::kEvent, "text-changed"}}},
  };
  return kRows;
}

const CClassInfo* recordOf(const char* typeId) {
  if (!*typeId) return &CTypeRegistry::plainObjectInfo();
  const CTypeRegistry::CCreator* c = CTypeRegistry::find(CString(typeId));
  return c ? c->info : nullptr;
}

TEST(PresetControlsRegistration, EachRowMakesItsClassWithItsBaseAndOwnEntries) {
  PresetControlsRig rig;  // the system's types are registered
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.typeId);
    const CTypeRegistry::CCreator* creator = CTypeRegistry::find(CString(row.typeId));
    ASSERT_NE(creator, nullptr);
    CObject* made = creator->create();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(row.isClass(made));
    poolDelete(made);
    const CClassInfo* info = creator->info;
    const CClassInfo* base = recordOf(row.baseTypeId);
    ASSERT_NE(base, nullptr);
    // Every entry of the base is present (the view's "popup-result" included).
    for (auto& entry : base->attrSetters) EXPECT_NE(info->attrSetters.find(entry.key), nullptr) << test::str(entry.key);
    for (auto& entry : base->eventHandlers) {
      auto* mine = info->eventHandlers.find(entry.key);
      ASSERT_NE(mine, nullptr) << test::str(entry.key);
      EXPECT_EQ(mine->value.takesData, entry.value.takesData) << test::str(entry.key);
    }
    size_t ownCount = 0;
    for (const Entry& e : row.own) {
      SCOPED_TRACE(e.name);
      if (e.kind == Entry::kAttr) {
        EXPECT_NE(info->attrSetters.find(CString(e.name)), nullptr);
      } else {
        auto* h = info->eventHandlers.find(CString(e.name));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->value.takesData, e.kind == Entry::kDataEvent ? 1 : 0);
        EXPECT_EQ(h->value.handler != nullptr, e.kind == Entry::kEvent);
      }
      if (!(*row.baseTypeId == 0 && std::string(e.name) == "release-child-bridged")) ++ownCount;
    }
    // Nothing else was added.
    const size_t baseCount = base->attrSetters.count() + base->eventHandlers.count();
    EXPECT_EQ(info->attrSetters.count() + info->eventHandlers.count(), baseCount + ownCount);
  }
}

TEST(PresetControlsRegistration, TheGroupControllerAnswersReleaseChildBridged) {
  PresetControlsRig rig;
  CObject* pc = PresetControlsRig::build(rig.ui, "ui:param-group-controller", "pc", {});
  ASSERT_NE(pc, nullptr);
  // The object's own handler takes the child and destroys it later, through the bridge.
  CObject* child = PresetControlsRig::build(pc, "core:object", "item", {});
  ASSERT_NE(child, nullptr);
  child->releaseBridged();
  PresetControlsRig::turns();
  EXPECT_EQ(pc->findChild(CString("item")), nullptr);
}

TEST(PresetControlsRegistration, TheQuickSelectorAnswersAButtonsAttributes) {
  PresetControlsRig rig;
  auto* q = dynamic_cast<CQuickPresetSelector*>(PresetControlsRig::build(
      rig.main, "ui:quick-preset-selector", "quick", {{"placement", "top"}, {"width", "60"}, {"height", "20"}}));
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(test::takeMessage(q->setAttr(CString("is-active"), CString("true"), true)), "");
  EXPECT_TRUE(q->isActive());
  ASSERT_EQ(test::takeMessage(q->setAttr(CString("title"), CString("Dark"), true)), "");
}

}  // namespace
}  // namespace zun
